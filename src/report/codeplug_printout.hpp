#pragma once
// The codeplug printout: every trunked system in use on two pages, then the
// softpot values, with the radio's identity at the top of every page.
#include "codeplug/state.hpp"

struct App;

namespace report {

void print_codeplug(App& app);

// The model's maximum number of systems and of subfleets per system, as the
// printout states them.
int potential_systems(const codeplug::State& cp);
int potential_subfleets(const codeplug::State& cp);

}  // namespace report
