// Telling a figure the English model read as a letter at a local part's end, from the address
// model's reading of the same words: pairs of readings as the two models gave them on scans.
#include "document/ocr/figure_check.h"

#include <gtest/gtest.h>

namespace tessaly {
namespace {

TEST(FigureCheck, AFigureForTheLastLetterIsToldFromTheModelsOwnMisreads)
{
    struct Case {
        const char* address;
        const char* modelReading;
        bool figureForLetter;
    };
    const Case cases[] = {
        // The figure read as a letter, alike elsewhere or with one misread of the model's.
        {"gillian.o-neillg@belltower.org.uk", "gillian.o-neill9@belltower.org.uk", true},
        {"silval@lumen.travel", "sllva1@lumen.travel", true},
        {"isla.salesor@dept.physics.cobalt.com.au", "sla.saleso1@dept.physics.cobalt.com.au", true},
        // The model's usual misreads (c for e, a comma for a full stop) count a quarter each.
        {"emil.salesor@post.bluefin.ch", "cmil,salcso1@post.blucfin.ch", true},
        {"emil.salesor@post.bluefin.ch", "cmil,salcsoo1@post.blucfin.ch", false},
        // Blanks, letter case and the brackets around either reading do not count.
        {"<Oliver.Tollefseng@atelier-10.online>", "oliver.tollefsen 9@atelier-10.online,", true},
        // The same letter, a letter for the letter, or a figure the page's reading ends in too.
        {"ann.holm@alder.nl", "ann.holm@alder.nl", false},
        {"ann.holm@alder.nl", "ann.holrn@alder.nl", false},
        {"okoro35@lumen.se", "okoro36@lumen.se", false},
        // A figure the model adds after the last letter, rather than reads in its place.
        {"m.olsson@loom.ac.nz", "m.olsson6@0loom.ac.nz", false},
        // A letter the model does not read at all.
        {"lowello@eu.cobalt.travel", "lowell@eu.cobalt.travel", false},
        // A reading that differs in more than one other place is the model's own misreading.
        {"sofia.tollefsenz@alder.museum", "sofa.tollefscna2@alder,m1scuu11", false},
        {"bertil.help-desk@belltower.museum", "beztil.lhelglesk8@a.muu1@seum", false},
        // Nothing to set against: no "@", nothing before it, a reading longer than any local part.
        {"ann.holm@alder.nl", "ann.holm alder.nl", false},
        {"ann.holm@alder.nl", "", false},
        {"ann.holm@alder.nl", "@alder.nl", false},
        {"ann.holm@alder.nl", "ann.holm1111111111111111111111111111111111111111111111111111111111111@x",
            false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readsFigureForLetter(c.address, c.modelReading, 1), c.figureForLetter)
            << c.address << " / " << c.modelReading;
}

} // namespace
} // namespace tessaly
