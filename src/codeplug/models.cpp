/*
 * Looks up rows of the constant model table by number text or by code, and gives fixed unknown
 * values when there is none. The pointers and references returned point into that table, so they
 * stay valid and nobody frees them.
 */
#include "codeplug/models.hpp"

namespace codeplug {

const Model* find_model(std::string_view model_text) {
  for (const Model& m : models)
    if (m.number == model_text) return &m;
  return nullptr;
}

const Model* model_of_code(int code) {
  if (code < 1 || code > static_cast<int>(models.size())) return nullptr;
  // Position stands for code: code 1 is the first row. Rows must therefore stay in code order
  // without gaps.
  return &models[static_cast<std::size_t>(code - 1)];
}

std::string model_text_of_code(int code) {
  const Model* m = model_of_code(code);
  return std::string(m ? m->number : unknown_model_text);
}

int model_index_of(std::string_view model_text) {
  const Model* m = find_model(model_text);
  // The unknown index, 7, lies just past the rows' own 0 to 6.
  return m ? m->index : unknown_model_index;
}

int model_class_of(std::string_view model_text) {
  const Model* m = find_model(model_text);
  return m ? m->model_class : unknown_model_class;
}

bool has_feature(std::string_view model_text, Feature f) {
  const Model* m = find_model(model_text);
  return m && m->has(f);
}

const Model& stand_in_model(std::string_view radio_sw_version) {
  // " 1.0 " leads to the R40TSY2260_V row; any other text, even an unsupported version, leads to
  // R40TSE2260_V.
  const Feature f =
      radio_sw_version == kelvaro_v1 ? Feature::reads_unknown_v1 : Feature::reads_unknown;
  for (const Model& m : models)
    if (m.has(f)) return m;
  // Reached only if no row carries the wanted feature.
  return models.front();
}

bool supported_version(std::string_view v) {
  return v == kelvaro_v1 || v == version_2 || v == kelvaro_p2;
}

}  // namespace codeplug
