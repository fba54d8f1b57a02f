#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "platform/backend/win32/Win32Api.h"
#include "platform/backend/win32/Win32GlobalMemory.h"
#include "platform/backend/win32/Win32Text.h"

// orlenvo.exe as the system's file manager and loader see it, and the global heap it takes its
// device memory from.

namespace platform::win32 {
namespace {

std::wstring ProgramPath() {
  // The build tree's Unix path, as Wine's Z: drive names it.
  std::string path = std::string("Z:") + ORLENVO_EXE;
  for (char& c : path) {
    if (c == '/') {
      c = '\\';
    }
  }
  return WideFromUtf8(path);
}

TEST(Win32ProgramFileTest, CarriesItsIconAndVersionInformation) {
  HMODULE program = LoadLibraryExW(ProgramPath().c_str(), nullptr,
                                   LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(program, nullptr) << "cannot open orlenvo.exe";
  // One icon group, MAINICON, which the window class loads by name and the file manager shows
  // (it takes the first group).
  std::vector<std::wstring> groups;
  EnumResourceNamesW(
      program, MAKEINTRESOURCEW(14),
      [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR found) -> BOOL {
        auto* names = reinterpret_cast<std::vector<std::wstring>*>(found);
        names->push_back(IS_INTRESOURCE(name)
                             ? L"#" + std::to_wstring(reinterpret_cast<uintptr_t>(name))
                             : std::wstring(name));
        return TRUE;
      },
      reinterpret_cast<LONG_PTR>(&groups));
  EXPECT_EQ(groups, std::vector<std::wstring>{L"MAINICON"});
  EXPECT_NE(LoadIconW(program, L"MAINICON"), nullptr);
  EXPECT_NE(LoadImageW(program, L"MAINICON", IMAGE_ICON, 32, 32, 0), nullptr);
  HRSRC version = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(16));
  ASSERT_NE(version, nullptr);
  HGLOBAL loaded = LoadResource(program, version);
  ASSERT_NE(loaded, nullptr);
  const auto* bytes = static_cast<const uint8_t*>(LockResource(loaded));
  DWORD size = SizeofResource(program, version);
  // VS_VERSIONINFO: its key, then the fixed part with the signature 0xFEEF04BD.
  std::wstring text(reinterpret_cast<const wchar_t*>(bytes), size / sizeof(wchar_t));
  EXPECT_NE(text.find(L"VS_VERSION_INFO"), std::wstring::npos);
  EXPECT_NE(text.find(L"Orlenvo"), std::wstring::npos);
  bool signature = false;
  for (DWORD i = 0; i + 4 <= size; i += 4) {
    signature = signature || (bytes[i] == 0xBD && bytes[i + 1] == 0x04 && bytes[i + 2] == 0xEF &&
                              bytes[i + 3] == 0xFE);
  }
  EXPECT_TRUE(signature);
  FreeLibrary(program);
}

std::vector<uint8_t> ProgramBytes() {
  HANDLE file = CreateFileW(ProgramPath().c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  std::vector<uint8_t> bytes;
  if (file == INVALID_HANDLE_VALUE) {
    return bytes;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) ||
        read != bytes.size()) {
      bytes.clear();
    }
  }
  CloseHandle(file);
  return bytes;
}

// Wine maps an image from its file only where every section starts at a page of the file as
// in memory; otherwise it copies the whole image into memory of the process's own at load.
// And a start loads no library it does not need: the shell and Media Foundation are loaded on
// first use, so neither is among the imports.
TEST(Win32ProgramFileTest, ItsSectionsLieOnPagesOfTheFileAndItImportsNoShellOrMediaLibrary) {
  const std::vector<uint8_t> bytes = ProgramBytes();
  ASSERT_GT(bytes.size(), sizeof(IMAGE_DOS_HEADER));
  IMAGE_DOS_HEADER dos;
  std::memcpy(&dos, bytes.data(), sizeof dos);
  const auto at = static_cast<size_t>(dos.e_lfanew);
  ASSERT_LE(at + sizeof(IMAGE_NT_HEADERS64), bytes.size());
  IMAGE_NT_HEADERS64 nt;
  std::memcpy(&nt, bytes.data() + at, sizeof nt);
  ASSERT_EQ(nt.Signature, IMAGE_NT_SIGNATURE);
  ASSERT_EQ(nt.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_GE(nt.OptionalHeader.SectionAlignment, 4096u);
  EXPECT_EQ(nt.OptionalHeader.FileAlignment, nt.OptionalHeader.SectionAlignment);

  const size_t first =
      at + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt.FileHeader.SizeOfOptionalHeader;
  std::vector<IMAGE_SECTION_HEADER> sections(nt.FileHeader.NumberOfSections);
  ASSERT_LE(first + sections.size() * sizeof(IMAGE_SECTION_HEADER), bytes.size());
  std::memcpy(sections.data(), bytes.data() + first,
              sections.size() * sizeof(IMAGE_SECTION_HEADER));
  for (const IMAGE_SECTION_HEADER& section : sections) {
    const std::string name(reinterpret_cast<const char*>(section.Name),
                           strnlen(reinterpret_cast<const char*>(section.Name), 8));
    if (section.SizeOfRawData != 0) {
      EXPECT_EQ(section.PointerToRawData % 4096, 0u) << name;
    }
    EXPECT_EQ(section.VirtualAddress % 4096, 0u) << name;
  }

  // The imported libraries' names, through the import directory.
  auto fileOffset = [&](uint32_t rva) -> size_t {
    for (const IMAGE_SECTION_HEADER& section : sections) {
      if (rva >= section.VirtualAddress && rva < section.VirtualAddress + section.SizeOfRawData) {
        return rva - section.VirtualAddress + section.PointerToRawData;
      }
    }
    return bytes.size();
  };
  const IMAGE_DATA_DIRECTORY& directory =
      nt.OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  std::vector<std::string> imports;
  for (size_t offset = fileOffset(directory.VirtualAddress);
       offset + sizeof(IMAGE_IMPORT_DESCRIPTOR) <= bytes.size();
       offset += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    IMAGE_IMPORT_DESCRIPTOR entry;
    std::memcpy(&entry, bytes.data() + offset, sizeof entry);
    if (entry.Name == 0) {
      break;
    }
    const size_t name = fileOffset(entry.Name);
    ASSERT_LT(name, bytes.size());
    std::string library(
        reinterpret_cast<const char*>(bytes.data() + name),
        strnlen(reinterpret_cast<const char*>(bytes.data() + name), bytes.size() - name));
    std::transform(library.begin(), library.end(), library.begin(),
                   [](char c) { return static_cast<char>(std::tolower(c)); });
    imports.push_back(library);
  }
  EXPECT_NE(std::find(imports.begin(), imports.end(), "user32.dll"), imports.end());
  for (const char* library : {"shell32.dll", "mfplat.dll", "mfreadwrite.dll"}) {
    EXPECT_EQ(std::find(imports.begin(), imports.end(), library), imports.end()) << library;
  }
}

TEST(Win32GlobalMemoryTest, BlocksAreZeroedWhenAskedAndAddressableWhileLocked) {
  Win32GlobalMemory memory;
  MemoryHandle block = memory.Alloc(4096, true);
  ASSERT_NE(block, 0u);
  auto* bytes = static_cast<uint8_t*>(memory.Lock(block));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % alignof(std::max_align_t), 0u);
  std::vector<uint8_t> zeros(4096, 0);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4096), zeros);
  bytes[4095] = 7;
  memory.Unlock(block);
  EXPECT_EQ(static_cast<uint8_t*>(memory.Lock(block))[4095], 7);
  memory.Unlock(block);
  memory.Free(block);
  // A block of no bytes is a block; nothing is asked of handle 0.
  MemoryHandle empty = memory.Alloc(0, false);
  EXPECT_NE(empty, 0u);
  memory.Free(empty);
  EXPECT_EQ(memory.Lock(0), nullptr);
  memory.Unlock(0);
  memory.Free(0);
}

TEST(Win32GlobalMemoryTest, ABlockTooLargeToHaveIsRefused) {
  Win32GlobalMemory memory;
  EXPECT_EQ(memory.Alloc(SIZE_MAX / 2, false), 0u);
}

TEST(Win32TextTest, Utf8AndTheSystemsWideTextRoundTrip) {
  const std::string text =
      "Orlenvo \xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4";  // e acute, euro, microphone
  EXPECT_EQ(WideFromUtf8(text), std::wstring(L"Orlenvo \u00E9\u20AC\U0001F3A4"));
  EXPECT_EQ(Utf8FromWide(WideFromUtf8(text)), text);
  EXPECT_EQ(WideFromUtf8(""), std::wstring());
  // A broken sequence becomes the replacement character, the rest is kept.
  EXPECT_EQ(WideFromUtf8("a\xC3z"), std::wstring(L"a\uFFFDz"));
}

}  // namespace
}  // namespace platform::win32
