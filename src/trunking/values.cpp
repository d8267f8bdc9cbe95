/*
 * Answers with the schema's keys_only verdict, whatever text was typed.
 */
#include "trunking/values.hpp"

namespace trunking {

ui::Verdict keys_only(const std::string&) { return codeplug::schema::keys_only(); }

}  // namespace trunking
