#pragma once
// state/model_header.hpp: the model header of the screen frame, drawn from
// the program state (family name and the codeplug's model number).
struct App;

// Leaves the whole screen selected, as ui::model_header does.
void show_model_header(App& app);
