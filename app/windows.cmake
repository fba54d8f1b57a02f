# The program on the Windows backend: orlenvo.exe, one file (the runtime linked in), with its
# icon and version information as resources.
