#pragma once
// The keys' numbers in key messages (kWmKeyDown, kWmKeyUp): letters and
// digits are their capital character ('A', '0'), every other key has its
// name here. Nothing outside the GUI toolkit writes a key's number.

namespace Orka::Gui::Key
{
inline constexpr int None = 0;
inline constexpr int Backspace = 8;
inline constexpr int Tab = 9;
inline constexpr int Enter = 13;
inline constexpr int Shift = 16;
inline constexpr int Control = 17;
inline constexpr int Alt = 18;
inline constexpr int Pause = 19;
inline constexpr int CapsLock = 20;
inline constexpr int Escape = 27;
inline constexpr int Space = 32;
inline constexpr int PageUp = 33;
inline constexpr int PageDown = 34;
inline constexpr int End = 35;
inline constexpr int Home = 36;
inline constexpr int Left = 37;
inline constexpr int Up = 38;
inline constexpr int Right = 39;
inline constexpr int Down = 40;
inline constexpr int Insert = 45;
inline constexpr int Delete = 46;
// The keypad's digits follow Numpad0 (Numpad0 + 5 is 5).
inline constexpr int Numpad0 = 96;
inline constexpr int NumpadMultiply = 106;
inline constexpr int NumpadPlus = 107;
inline constexpr int NumpadMinus = 109;
inline constexpr int NumpadPeriod = 110;
inline constexpr int NumpadDivide = 111;
// F1 to F12 follow F1 (F1 + 4 is F5).
inline constexpr int F1 = 112;
inline constexpr int Semicolon = 186;
inline constexpr int Equals = 187;
inline constexpr int Comma = 188;
inline constexpr int Minus = 189;
inline constexpr int Period = 190;
inline constexpr int Slash = 191;
inline constexpr int Backquote = 192;
inline constexpr int LeftBracket = 219;
inline constexpr int Backslash = 220;
inline constexpr int RightBracket = 221;
inline constexpr int Quote = 222;
} // namespace Orka::Gui::Key
