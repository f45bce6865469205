// Case of UTF-16 text, from the Unicode data (the generated case_tables.cpp).
//
// fold_case is Unicode's simple case folding, one code point to one, as a
// registry compares names: every spelling of a name in other cases folds to
// the same text (Ό and ό, Σ, σ and ς, Ґ and ґ, K and the Kelvin sign).
// Folding keeps every character in its plane, so folded UTF-16 text has the
// length it had. upper_case and lower_case are Unicode's simple mappings,
// kept only where the result folds like the character (dotless ı stays as it
// is, since I folds to i): for names shown in a case, never for comparing.
//
// Any thread; the tables are built on first use.
#pragma once

namespace vq::text {

// One unit of the basic plane; a surrogate stays as it is.
char16_t fold_case(char16_t c);
// Any code point, the supplementary planes included.
char32_t fold_code_point(char32_t c);
// The upper or lower case partner under the same folding
// (fold_case(upper_case(c)) == fold_case(c)); characters without one stay.
char16_t upper_case(char16_t c);
char16_t lower_case(char16_t c);

}  // namespace vq::text
