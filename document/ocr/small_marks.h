#pragma once

#include "document/ocr/ink_marks.h"

#include <string_view>
#include <vector>

namespace tessaly {

// The dots over letters (the dots of i and j) in the picture of a word `width` by `height` pixels:
// small marks wholly above the tops of the short letters. A full stop, a hyphen or a speck between
// the letters is not one. Gives the middle of each dot across the word, from the left.
std::vector<int> letterDots(int width, int height, const InkAt& ink);

// Whether the picture of `word`, `width` by `height` pixels, shows a full stop and no hyphen where
// the word holds a hyphen (within two letters of the place its rank in the word gives it): OCR read
// the full stop as a hyphen ("g-holm" for "g.holm"). Where the picture shows neither (a hyphen
// touching its letters), it cannot tell.
bool showsFullStopForHyphen(std::string_view word, int width, int height, const InkAt& ink);

// Whether `word` holds an i or j at `at`, and one whose dot its face may join to the f before it.
bool dottedAt(std::string_view word, std::size_t at);
bool dotMayJoinF(std::string_view word, std::size_t at);

// The i and j of `word`, each printed with a dot.
int dottedLetters(std::string_view word);

// The dots over letters that the picture of `word` shows at least: one for each i and j, but an i
// after an f, whose dot many fonts join to the f's hook.
int leastLetterDots(std::string_view word);

// Whether `dots`, found in the picture of `word` `width` pixels wide, are those of its i and j: one
// for each, or where the face may have joined the dot of an i after an f to the f, one for each other
// i and j, about where it is printed (within two letters of the place its rank in the word gives it).
bool showsEveryDot(std::string_view word, int width, const std::vector<int>& dots);

} // namespace tessaly
