/*
 * Passes the family name and codeplug model text to ui::model_header.
 */
#include "state/model_header.hpp"

#include "state/app.hpp"
#include "ui/display_texts.hpp"

void show_model_header(App& app) { ui::model_header(app.ui, app.family_name, app.cp.model_text); }
