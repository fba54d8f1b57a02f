#pragma once

// The graphics unit as a whole, for code that draws with most of it: colours, fonts, brushes,
// the canvas, and the graphics that draw on it (bitmaps and pictures). Each has its own header.
#include "platform/components/Bitmap.h"
#include "platform/components/Brush.h"
#include "platform/components/Canvas.h"
#include "platform/components/Colors.h"
#include "platform/components/Font.h"
#include "platform/components/Graphic.h"
#include "platform/components/Picture.h"
