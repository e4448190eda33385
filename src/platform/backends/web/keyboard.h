// Browser key-downs onto the shared key table: the DOM's KeyboardEvent.key and .code names to
// keys::Key, and a key-down with its text to the codes for the keyboard buffer. Plain C++, so
// it is tested natively as well as in the browser.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/common/keys.h"
#include "platform/common/window.h"

namespace loftan::web {

// The key of a key-down: named keys by KeyboardEvent.key (which already follows Num Lock),
// letters by the layout's character, and letters and digits under Ctrl or Alt by their
// position (KeyboardEvent.code) when the layout gives another character.
keys::Key KeyFromDom(std::string_view key, std::string_view code);

// What the page does with a key-down. The numbers cross to the page's script.
enum class KeyOutcome : int {
  kIgnored = 0,           // not the program's: the browser may act on it
  kTaken = 1,             // codes, a Ctrl-Break or text for the program (or text it drops)
  kToggleFullScreen = 2,  // Alt+Enter
};

// Handles one key-down: codes go to push(byte), Ctrl-Break to on_break(). Text is the key's own
// character when no Ctrl or Alt is held (AltGr is text), mapped to code page 437.
template <typename Push, typename Break>
KeyOutcome KeyDownFromDom(std::string_view key, std::string_view code, keys::Modifiers mods,
                          Push&& push, Break&& on_break);

// ---- implementation of the template

namespace detail {
// True when key is one Unicode character (the DOM's key value for a printable key).
bool IsOneCharacter(std::string_view key);
}  // namespace detail

template <typename Push, typename Break>
KeyOutcome KeyDownFromDom(std::string_view key, std::string_view code, keys::Modifiers mods,
                          Push&& push, Break&& on_break) {
  // KeyboardEvent.key already follows Num Lock: a keypad key that is not named as a cursor key
  // has Num Lock on.
  mods.num_lock = true;
  switch (window::DeliverKey(keys::KeyDown(KeyFromDom(key, code), mods), push, on_break)) {
    case keys::KeyAction::kCodes:
    case keys::KeyAction::kBreak: return KeyOutcome::kTaken;
    case keys::KeyAction::kToggleWindow: return KeyOutcome::kToggleFullScreen;
    case keys::KeyAction::kNone: break;
  }
  const bool text = mods.alt_gr || (!mods.ctrl && !mods.alt);
  if (!text || !detail::IsOneCharacter(key)) return KeyOutcome::kIgnored;
  keys::TextToCp437(key, push);
  return KeyOutcome::kTaken;
}

}  // namespace loftan::web
