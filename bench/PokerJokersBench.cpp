// Ranking one poker hand at the wild table against the 16.7 ms frame it settles in. With
// two jokers the hand is ranked once for every pair of cards the jokers could stand for
// (52 x 51 candidates less those already in the hand); one joker tries 52, a plain hand
// one. The counter "frame_%" is the share of the frame one hand takes (goal: under 2 with
// two jokers).

#include "trading/casino/PokerRow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

namespace {

constexpr double FRAME_SECONDS = 1.0 / 60.0;
using Clock = std::chrono::steady_clock;

void FrameShare(benchmark::State& state, Clock::time_point start) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["frame_%"] = iterations > 0 ? 100.0 * seconds / (iterations * FRAME_SECONDS) : 0.0;
}

// A spread of hands with `jokers` jokers: the other cards walk through the pack so that
// the ranks met vary (nothing, pairs, straights, flushes, four of a kind).
std::vector<std::vector<Card>> Hands(int jokers) {
    std::vector<std::vector<Card>> hands;
    for (uint32_t start = 0; start < 52; start += 3) {
        std::vector<Card> hand;
        for (int i = 0; i < 5 - jokers; ++i) {
            const uint32_t code = (start + uint32_t(i) * 5u) % 52u;
            hand.push_back(Card{code / 13u, code % 13u + 2u});
        }
        for (int j = 0; j < jokers; ++j) hand.push_back(Card{1u + uint32_t(j), 15u});
        hands.push_back(hand);
    }
    return hands;
}

void RankHands(benchmark::State& state, int jokers) {
    const std::vector<std::vector<Card>> hands = Hands(jokers);
    size_t next = 0;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        const std::vector<Card>& hand = hands[next];
        next = (next + 1) % hands.size();
        const Card* cards[PokerRow::kHandSize] = {&hand[0], &hand[1], &hand[2], &hand[3], &hand[4]};
        PokerRow::Result result = PokerRow::EvaluateHand(cards);
        benchmark::DoNotOptimize(result);
    }
    FrameShare(state, start);
}

void BM_PokerHandTwoJokers(benchmark::State& state) { RankHands(state, 2); }
BENCHMARK(BM_PokerHandTwoJokers)->Unit(benchmark::kMicrosecond);

void BM_PokerHandOneJoker(benchmark::State& state) { RankHands(state, 1); }
BENCHMARK(BM_PokerHandOneJoker)->Unit(benchmark::kMicrosecond);

void BM_PokerHandNoJoker(benchmark::State& state) { RankHands(state, 0); }
BENCHMARK(BM_PokerHandNoJoker)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
