#pragma once
// State of the radio link: the selected port, the transaction buffer and the
// result of the last radio command.
#include <array>
#include <cstdint>

namespace radio {

struct Link {
  std::array<uint8_t, 301> radio_buf{};
  int radio_result = 0;
  uint8_t rsp_start = 0x1C;
  uint8_t key_seed = 0;
  bool uart_initialised = false;  // start-up programmed the port
};

}  // namespace radio
