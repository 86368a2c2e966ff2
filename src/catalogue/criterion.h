// A search criterion: one or more "field = value" terms joined by AND.
// Built by code, executed with bound parameters, and able to print itself in
// the catalogue's classic text form for messages and tests:
//   CategoryID =  12
//   ArtistName = "x" AND CategoryID =  3
#pragma once

#include <string>
#include <vector>

#include "catalogue/value.h"

namespace trackwise::catalogue {

class Criterion {
 public:
  struct Term {
    std::string field;
    Value value;
    bool operator==(const Term&) const = default;
  };

  Criterion() = default;
  Criterion(std::string field, Value value) { And(std::move(field), std::move(value)); }

  Criterion& And(std::string field, Value value) {
    terms_.push_back({std::move(field), std::move(value)});
    return *this;
  }

  const std::vector<Term>& terms() const { return terms_; }
  bool empty() const { return terms_.empty(); }

  // Numbers in the sign-blank form, texts between double quotes as they are.
  std::string ToString() const;

  bool operator==(const Criterion&) const = default;

 private:
  std::vector<Term> terms_;
};

}  // namespace trackwise::catalogue
