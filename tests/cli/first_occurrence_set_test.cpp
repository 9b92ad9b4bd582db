/*
 * Tests FirstOccurrenceSet and BulkMemory. The set must keep, for each address compared without
 * letter case, the earliest (document, position) occurrence and its spelling there, whatever order
 * batches arrive in and from however many threads. add fills `first` in step with its batch: an
 * entry where that address is now the earliest seen, null otherwise. A later, earlier arrival
 * rewrites that entry in place. BulkMemory must hand out aligned pieces that do not overlap.
 */
#include "cli/first_occurrence_set.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace tessaly::cli {
namespace {

// What a key should end with: where it first occurred and its spelling there. The defaulted ==
// lets whole maps be compared.
struct Kept {
    Occurrence at;
    std::string text;
    bool operator==(const Kept&) const = default;
};

// Goes through unsigned char because std::tolower needs non-negative values. It serves as the key
// in the expected maps.
std::string lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

TEST(FirstOccurrenceSet, AnEarlierOccurrenceThatArrivesLaterTakesTheEntryOver)
{
    FirstOccurrenceSet set;
    BulkMemory memory;
    std::vector<const FirstOccurrenceSet::Entry*> first;

    const FirstOccurrenceSet::Address late[] = {{"Ann@X.org", {5, 0}}};
    set.add(late, first, memory);
    ASSERT_NE(first[0], nullptr);
    const FirstOccurrenceSet::Entry* const ann = first[0];
    EXPECT_EQ(ann->text(), "Ann@X.org");

    // Document 2 was read after document 5; within one batch, the earlier of two spellings counts.
    const FirstOccurrenceSet::Address early[]
        = {{"ann@x.ORG", {2, 3}}, {"ANN@X.ORG", {2, 7}}, {"bob@y.org", {2, 8}}, {"ann@x.org", {9, 0}}};
    // {2,3} is earlier than both the entry's {5,0} and {2,7}, so the same entry takes the {2,3}
    // spelling. {2,7} and {9,0} come later and get null.
    set.add(early, first, memory);
    EXPECT_EQ(first[0], ann);
    EXPECT_EQ(ann->text(), "ann@x.ORG");
    EXPECT_EQ(ann->first, (Occurrence {2, 3}));
    EXPECT_EQ(first[1], nullptr);
    ASSERT_NE(first[2], nullptr);
    EXPECT_EQ(first[2]->text(), "bob@y.org");
    EXPECT_EQ(first[3], nullptr);
}

// Threads that add documents in any order and in batches of any size end with what one pass
// over the documents in order keeps: each key's first occurrence, spelt as there.
TEST(FirstOccurrenceSet, ThreadsAddingInAnyOrderAgreeWithOnePassInOrder)
{
    // The fixed seed makes failures repeat. It builds 400 documents of 0 to 199 addresses from
    // 3000 users, each letter uppercased one time in three.
    std::mt19937 random(7);
    constexpr std::size_t kDocuments = 400;
    std::vector<std::vector<std::string>> documents(kDocuments);
    for (std::vector<std::string>& document : documents) {
        const std::size_t count = random() % 200;
        for (std::size_t i = 0; i < count; ++i) {
            std::string address = "user" + std::to_string(random() % 3000) + "@host.example";
            for (char& c : address)
                c = random() % 3 == 0 ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
            document.push_back(address);
        }
    }
    // emplace keeps the first insertion per key, and the walk is in document and position order,
    // so this is the one-pass answer.
    std::map<std::string, Kept> expected;
    for (std::size_t d = 0; d < kDocuments; ++d) {
        for (std::size_t i = 0; i < documents[d].size(); ++i)
            expected.emplace(lowered(documents[d][i]), Kept {{d, i}, documents[d][i]});
    }

    std::vector<std::size_t> order(kDocuments);
    for (std::size_t d = 0; d < kDocuments; ++d)
        order[d] = d;
    std::shuffle(order.begin(), order.end(), random);
    constexpr std::size_t kThreads = 4;
    FirstOccurrenceSet set;
    std::vector<std::vector<std::pair<Occurrence, const FirstOccurrenceSet::Entry*>>> firsts(kThreads);
    std::vector<std::unique_ptr<BulkMemory>> memories;
    for (std::size_t t = 0; t < kThreads; ++t)
        memories.push_back(std::make_unique<BulkMemory>());
    {
        // The jthreads join when this block ends, before firsts is read.
        std::vector<std::jthread> threads;
        for (std::size_t t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                std::mt19937 sizes(static_cast<unsigned>(t));
                std::vector<FirstOccurrenceSet::Address> batch;
                std::vector<const FirstOccurrenceSet::Entry*> first;
                const auto flush = [&] {
                    set.add(batch, first, *memories[t]);
                    for (std::size_t i = 0; i < batch.size(); ++i) {
                        if (first[i] != nullptr)
                            firsts[t].emplace_back(batch[i].at, first[i]);
                    }
                    batch.clear();
                };
                // Each thread takes every fourth shuffled document, in batches of 1 to 500
                // addresses that cross document edges.
                std::size_t batchSize = 1 + sizes() % 500;
                for (std::size_t k = t; k < kDocuments; k += kThreads) {
                    const std::size_t d = order[k];
                    for (std::size_t i = 0; i < documents[d].size(); ++i) {
                        batch.push_back({documents[d][i], {d, i}});
                        if (batch.size() >= batchSize) {
                            flush();
                            batchSize = 1 + sizes() % 500;
                        }
                    }
                }
                flush();
            });
        }
    }

    // An entry that a later arrival took over no longer holds the occurrence logged with it.
    std::map<std::string, Kept> kept;
    std::size_t takenOver = 0;
    for (const auto& some : firsts) {
        for (const auto& [at, entry] : some) {
            // A pair whose entry now holds another occurrence was taken over. The remaining pairs
            // must keep each key once.
            if (entry->first != at) {
                // The extractor tells a taken-over entry by its document alone.
                EXPECT_NE(entry->first.document, at.document) << "a document was first twice for one key";
                ++takenOver;
                continue;
            }
            const std::string text(entry->text());
            EXPECT_TRUE(kept.emplace(lowered(text), Kept {at, text}).second) << text << " kept twice";
        }
    }
    EXPECT_GT(takenOver, 0u) << "no document arrived after a later one took its key";
    EXPECT_EQ(kept, expected);
}

TEST(BulkMemory, PiecesAreAlignedAndApartWhateverTheirSize)
{
    BulkMemory memory;
    std::vector<std::pair<unsigned char*, std::size_t>> pieces;
    for (const std::size_t size : {1u, 100u, 5u << 20, 3u, 64u << 10, 70u << 20, 7u}) {
        auto* piece = static_cast<unsigned char*>(memory.take(size, 64));
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(piece) % 64, 0u);
        // Each piece is filled with its own number and checked only after all are taken, so an
        // overlap shows as a wrong byte.
        std::fill(piece, piece + size, static_cast<unsigned char>(pieces.size() + 1));
        pieces.emplace_back(piece, size);
    }
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const auto [piece, size] = pieces[i];
        EXPECT_TRUE(std::all_of(piece, piece + size, [&](unsigned char c) { return c == i + 1; })) << i;
    }
}

} // namespace
} // namespace tessaly::cli
