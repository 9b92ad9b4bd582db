#pragma once

#include <string_view>

namespace tessaly {

// Whether `address`, as the page's reading gives it, ends its local part in a letter where
// `modelReading`, the same words read by the model that knows addresses but not English, has a
// figure in that place: "tollefseng@" where the model reads "tollefsen9@". The English model leans
// towards a letter after the letters of a name, with full confidence, and no second reading with it
// reads otherwise. The two readings are lined up character by character; the model's own misreads
// elsewhere in the local part are let pass up to `otherMisreads` of them, four of those it makes most
// often ("c" for "e", "1" for "l") counting as one. Blanks, letter case and the punctuation around
// either reading do not count. False where either reading holds no "@".
bool readsFigureForLetter(std::string_view address, std::string_view modelReading, int otherMisreads);

// Whether the local part of `address` ends in a letter, blanks and letter case aside: where it does
// not, readsFigureForLetter is false whatever the model reads.
bool localPartEndsInLetter(std::string_view address);

} // namespace tessaly
