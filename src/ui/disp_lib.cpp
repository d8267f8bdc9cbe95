#include "ui/disp_lib.hpp"

#include <string>

#include "ui/screen_io.hpp"
#include "ui/windows.hpp"

namespace ui {

void model_header(Ui& u, std::string_view family, std::string_view model) {
  window(u, win_header);
  gotoxy(u, 1, 1);
  wrstr(u, family);
  gotoxy(u, 20, 1);
  wrstr(u, "Model: " + std::string(model));
  window(u, win_full);
}

}  // namespace ui
