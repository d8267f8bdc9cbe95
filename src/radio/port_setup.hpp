#pragma once
// radio/port_setup.hpp: port selection and set-up: the RIB sits on port 1 or port 2 (rib_port);
// its line settings as found are kept and put back at exit.
#include <cstdint>

#include "radio/link.hpp"

namespace radio {

inline constexpr uint16_t rib_baud = 952;
inline constexpr uint8_t rib_lcr = 0x1A;  // 7 data bits, even parity, 1 stop bit

// Keeps the selected port's settings, selects rib_base from rib_port (2 is
// the second port, any other value the first) and programs the port.  Also
// arranges that every way out of the program puts the ports back.
void uart_init(Radio r, int rib_port, uint16_t baud, uint8_t lcr);
// The selected port once more when it is closed or failed (busy, gone, not
// programmable): a device freed or plugged back in since is taken again.
// Every radio command starts with it.
void uart_reopen(Radio r);
// Both ports back to the settings they had before uart_init.
void uart_restore(Radio r);

}  // namespace radio
