// The shot state and configuration values the program shares: plain zero-initialised variables,
// defined once in globals.cpp. Nothing else in the program code is global.
#pragma once

#include <cstdint>

#include "base/short_string.h"
#include "entry/convert.h"
#include "entry/tline.h"

namespace loftan {

extern std::int32_t v;        // initial velocity, m/s
extern Real48 angle;          // launch angle in degrees
extern std::int32_t vox;      // horizontal launch component
extern std::int32_t voy;      // vertical component, lowered every flight step
extern std::int32_t x;        // horizontal flight coordinate
extern std::int32_t y;        // height of the ball
extern ShortString chrs;      // text typed into the current field; the angle text during a flight
extern char ch;               // last key read
extern std::int16_t cd;       // error position of the last conversion, 0 = accepted
extern std::int16_t GlobalX;  // origin of the input field
extern std::int16_t GlobalY;
extern TLine current;  // the cursor segment

extern std::int16_t grDriver;
extern std::int16_t grMode;
extern char CursorShape;  // H, h, V or v as read
extern char SoundYN;      // Y, y, N or n as read

extern ShortString vst;  // the velocity as text, rebuilt by every chart drawing
extern ShortString s;    // the status line

}  // namespace loftan
