// The developer console: a panel sliding down from the top of the screen that shows the stored
// log lines, filters them by the text being typed, and hands each submitted line to the program
// as a command event (type 7). It exists only while the log is active.
#pragma once

#include <stdint.h>

#include <string>

#include "kalde/kalde.h"

// The edit buffer's size; a line holds at most one character less.
constexpr int32_t kKdConsoleLineSize = 512;
constexpr int32_t kKdConsoleLineMax = kKdConsoleLineSize - 1;

// Log start and release: hidden, nothing typed, no history, nothing scrolled.
void KDI_ConsoleReset();

// The dispatcher's hook, before the program sees an event. True when the console took the event
// (the toggle character always, even while the log is inactive; every input event while the
// console is shown); *answer is then what the dispatch returns.
bool KDI_ConsoleTakeEvent(const ProgramEvent& event, int32_t* answer);

// Flips the console while the log is active (mirrored into console_visible); keeps it hidden
// otherwise.
void KDI_ConsoleToggle();
bool KDI_ConsoleShown();

// One render pass: the slide and the cursor blink move on, then the panel is drawn.
void KDI_ConsoleAdvance(float dt);
void KDI_DrawConsole();

// Log lines the panel has room for at the current render resolution.
int32_t KDI_ConsoleVisibleLineCount();

// What the console holds right now.
const char* KDI_ConsoleInputLine();
int32_t KDI_ConsoleCursor();
int32_t KDI_ConsoleScrollOffset();
float KDI_ConsoleSlide();

// Stored lines whose text contains the filter (all of them for an empty filter). The caller
// holds PRINT.
int32_t KDI_ConsoleMatchingLineCount(const char* filter);
// Logged text as the console shows it: literally, every bar doubled, so that codes inside a
// message (colours, pictures named by outside text) are shown and never acted on.
std::string KDI_ConsoleLiteral(const char* text, size_t length);
// The same with every occurrence of the filter shown in light blue; texts over 512 characters
// are not highlighted.
std::string KDI_ConsoleHighlight(const char* text, const char* filter);

// The font the console and the developer overlay write with: "core/console.mft" when the game
// ships it, else the built-in font.
Font* KDI_ConsoleFont();
// Its line height in screen pixels, 16 when it has none.
float KDI_ConsoleLineHeight(Font* font);
