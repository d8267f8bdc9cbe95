// kvr350-docs: writes what is made of the option and command tables at build
// time: kvr350-docs man|radiosim-man TEMPLATE OUT, or kvr350-docs bash|zsh|fish OUT.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "app/docs.hpp"

int main(int argc, char** argv) {
  const std::string kind = argc > 1 ? argv[1] : "";
  std::string text;
  if ((kind == "man" || kind == "radiosim-man") && argc == 4) {
    std::ifstream in(argv[2], std::ios::binary);
    const std::string page{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (!in && !in.eof()) {
      std::cerr << "kvr350-docs: cannot read " << argv[2] << "\n";
      return 1;
    }
    text = kind == "man" ? app::docs::manual(page) : app::docs::radiosim_manual(page);
  } else if (argc == 3 && (kind == "bash" || kind == "zsh" || kind == "fish")) {
    text = kind == "bash"  ? app::docs::bash_completion()
           : kind == "zsh" ? app::docs::zsh_completion()
                           : app::docs::fish_completion();
  } else {
    std::cerr
        << "usage: kvr350-docs man|radiosim-man TEMPLATE OUT | kvr350-docs bash|zsh|fish OUT\n";
    return 2;
  }
  std::ofstream out(argv[argc - 1], std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) {
    std::cerr << "kvr350-docs: cannot write " << argv[argc - 1] << "\n";
    return 1;
  }
  return 0;
}
