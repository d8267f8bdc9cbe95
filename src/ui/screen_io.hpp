#pragma once
// ui/screen_io.hpp: screen and keyboard primitives: cursor, writing in the current window with
// wrap and scroll, clearing, keyboard polling, the beep and a few operating
// system services.  Coordinates are 1-based and relative to the window.
#include <cstdint>
#include <string>
#include <string_view>

#include "ui/state.hpp"

namespace ui {

void gotoxy(Ui& u, int col, int row);
void clrwin(Ui& u);
void setborder(Ui& u);
uint16_t getcursor(Ui& u);  // row in the high byte, column in the low, 0-based
void cursor(Ui& u, bool on);
void wrstr(Ui& u, std::string_view s);
void wrln(Ui& u, std::string_view s);
void putlast(Ui& u, uint8_t ch);

bool keypressed(Ui& u);
uint8_t readkey(Ui& u);
void dropkey(Ui& u);
void bufclear(Ui& u);
// Wait for a key and read it whole: the second character of an extended key
// too.  Returns the first character; scan gets the second (0 if none).
uint8_t readkey_whole(Ui& u, uint8_t* scan = nullptr);
void beep(Ui& u);

void delay(Ui& u, int ms);
bool exist(Ui& u, std::string_view name);  // sets io_error
bool hasspace(Ui& u, int drive);           // 0 current, 1 = A, ...

uint8_t upcase(uint8_t ch);
std::string encint(int value, int width, char fill);

}  // namespace ui
