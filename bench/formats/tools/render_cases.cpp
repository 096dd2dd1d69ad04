// Reads lines "<code>\t<value>" from standard input and writes, line by line,
// the text of the value under the code in en-US (the TEXT function's view).
// Used by bench/formats/differential.py.
#include <charconv>
#include <iostream>
#include <string>

#include "vek/formats/render_number.hpp"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    const std::size_t tab = line.rfind('\t');
    if (tab == std::string::npos) {
      std::cout << '\n';
      continue;
    }
    double value = 0;
    std::from_chars(line.data() + tab + 1, line.data() + line.size(), value);
    std::string text = vek::formats::format_number_en_us(std::string_view(line).substr(0, tab), value);
    for (char& c : text) {
      if (c == '\n') c = ' ';
    }
    std::cout << text << '\n';
  }
}
