#pragma once
// Cards written as text for the casino tests: "10H JS AC 2D X", each a value (2 to 10, J,
// Q, K, A) and a suit (C clubs, S spades, H hearts, D diamonds); X is a joker, the black
// one first and the red one second.

#include "trading/casino/Card.h"

#include <sstream>
#include <string>
#include <vector>

namespace casinotest {

inline std::vector<Card> ParseCards(const std::string& text) {
    std::vector<Card> cards;
    std::istringstream words(text);
    std::string word;
    int jokers = 0;
    while (words >> word) {
        if (word == "X") {
            cards.push_back(Card{jokers++ == 0 ? Casino::kSpades : Casino::kHearts, Casino::kJoker});
            continue;
        }
        const std::string rank = word.substr(0, word.size() - 1);
        const char suit = word.back();
        const uint32_t value = rank == "J"   ? Casino::kJack
                               : rank == "Q" ? Casino::kQueen
                               : rank == "K" ? Casino::kKing
                               : rank == "A" ? Casino::kAce
                                             : uint32_t(std::stoi(rank));
        cards.push_back(Card{suit == 'C' ? Casino::kClubs
                             : suit == 'S' ? Casino::kSpades
                             : suit == 'H' ? Casino::kHearts
                                           : Casino::kDiamonds,
                             value});
    }
    return cards;
}

} // namespace casinotest
