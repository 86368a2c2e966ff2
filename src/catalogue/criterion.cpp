/*
 * Prints a criterion's terms as "field = value" pairs joined by AND: integers through NumText,
 * texts between double quotes, and any other value as Null.
 */
#include "catalogue/criterion.h"

#include "common/number_text.h"

namespace trackwise::catalogue {

std::string Criterion::ToString() const {
  std::string out;
  for (const Term& term : terms_) {
    // The separator goes before every term but the first, so an empty criterion prints an empty
    // string.
    if (!out.empty()) out += " AND ";
    out += term.field;
    out += " = ";
    if (term.value.IsInt()) {
      out += NumText(term.value.ToInt());
    } else if (term.value.IsText()) {
      out += '"' + term.value.ToText() + '"';
    } else {
      out += "Null";
    }
  }
  return out;
}

}  // namespace trackwise::catalogue
