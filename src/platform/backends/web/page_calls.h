// The calls between the web backend and the page's script (library.js beside it): what
// the backend asks of the page, and what the page calls in the program's module. The page calls
// in only while the program sleeps in loftan_web_wait, and none of those calls sleeps.
#pragma once

#include <cstdint>

extern "C" {

// ---- implemented in library.js

// The program starts: the page routes key-downs to loftan_web_key from now on.
void loftan_web_start();
// loftan.ini as the page holds it: its length, or -1 when the page has no file; then its bytes.
int loftan_web_config_size();
void loftan_web_config_copy(std::uint8_t* bytes);
// Shows rgba (width * height pixels, 4 bytes each, kept for the whole run) in the page's canvas.
// 0 when the canvas cannot draw.
int loftan_web_open(std::uint8_t* rgba, int width, int height);
// The rectangle of rgba at x, y of width by height pixels changed.
void loftan_web_present(int x, int y, int width, int height);
// The program drew text (its bytes, code page 437), for the page's English rendering.
void loftan_web_text(const char* bytes, int length);
// The program read the key code (ReadKey), for the page's entry line.
void loftan_web_key_read(int code);
// Graphics closed: the canvas goes black.
void loftan_web_close();
// The page's steady clock in milliseconds.
double loftan_web_now();
// Sleeps (Asyncify) for ms milliseconds, or with ms < 0 until a key-down reaches the program;
// with for_input, a key-down also ends the sleep early.
void loftan_web_wait(double ms, int for_input);
// A Delay of ms milliseconds ran from start to end (for the page's record of pacing).
void loftan_web_delayed(int ms, double start, double end);
// The sample rate of the page's audio output; 0 when the page has no audio.
int loftan_web_audio_rate();
// The speaker: a tone of the timer clock over divisor, or 0 for silence. The page pulls
// samples through loftan_web_render while the tone sounds or fades.
void loftan_web_tone(std::uint32_t divisor);
// The program asks for a key with none waiting, for the first time since the last key-down
// (the picture was just presented); keys is the number of key codes it has been given.
void loftan_web_asking(std::uint32_t keys);
// Flight number shot (from 1) is over: its summary (platform/common/shot_watch.h). The velocity
// and angle texts of its status line (code page 437), its ending ("landing", "right edge",
// "top"), its circles, where it landed or left at the top (lands_from to lands_to, the
// program's units), its highest y, the chart labels' reading of both in metres, and the
// textbook's range and peak in centimetres and time in hundredths of a second; NaN where none.
void loftan_web_shot(int shot, const char* velocity, const char* angle, const char* ending,
                     int circles, double lands_from, double lands_to, int peak_y,
                     double chart_lands_m, double chart_peak_m, double range_cm, double peak_cm,
                     double time_cs);
// A GIF file of width x height with the 16 colours of palette (0xRRGGBB, count of them), played
// for ever when loop; returns its number (> 0), or 0 when the page cannot write one.
int loftan_web_gif_open(int width, int height, int loop, const std::uint32_t* palette, int count);
// One frame of the file, placed at x, y: width x height palette indices, rows stride bytes
// apart, left in place and shown for delay_cs centiseconds. 0 when it could not be encoded.
int loftan_web_gif_frame(int file, int x, int y, int width, int height, const std::uint8_t* pixels,
                         int stride, int delay_cs);
// Ends the file; the page keeps its bytes as the last GIF ended. 0 when it could not.
int loftan_web_gif_end(int file);
// Forgets the file (ended or not).
void loftan_web_gif_drop(int file);
// The bytes so far of the oldest GIF file not yet dropped.
double loftan_web_gif_bytes_oldest();
// The most bytes the animation to save may hold (the page's bound).
double loftan_web_animation_cap();
// The animation to save now starts at shot (from 1): older ones were dropped for the bound.
void loftan_web_animation_from(int shot);
// The last GIF ended is the animation from start_ms to end_ms (the page's clock) for the page to
// save; or, with error not null, the animation could not be made, for that reason.
void loftan_web_animation(double start_ms, double end_ms, const char* error);
// The process ends with status (its low 8 bits, as the OS would keep them). diagnosis (UTF-8,
// length bytes, never null) says what is wrong with loftan.ini when that stopped the program,
// and is empty otherwise: the page's end line shows it after the console line.
void loftan_web_finish(int status, const char* diagnosis, int length);
// Before the end: that diagnosis in one language, by the catalogue's code ("en", "sr@latin"),
// both UTF-8 of the lengths given; empty when there is none.
void loftan_web_diagnosis_in(const char* code, int code_length, const char* diagnosis,
                             int length);

// ---- implemented by the web backend, called by the page

// Two buffers of kKeyNameBytes for a key-down's KeyboardEvent.key and .code, as UTF-8.
char* loftan_web_key_names();
// A key-down with the names in loftan_web_key_names: its codes go to the keyboard buffer;
// returns a web::KeyOutcome.
int loftan_web_key(int shift, int ctrl, int alt, int alt_gr);
// One byte for the keyboard buffer as it is (the page's ?keys=, as --type gives them).
void loftan_web_type(int byte);
// Where loftan_web_render puts its samples (kMaxRenderSamples signed 16-bit samples).
std::int16_t* loftan_web_samples();
// Renders count samples of the speaker; 0 when it has gone silent.
int loftan_web_render(int count);
// Ends the animation recorded since the first picture or the last call and hands it to the page
// (loftan_web_animation), then records the next one from the picture as it is now.
void loftan_web_save_animation();

}  // extern "C"

namespace loftan::web {
inline constexpr int kKeyNameBytes = 64;
inline constexpr int kMaxRenderSamples = 16384;
}  // namespace loftan::web
