// The steps of (int) pow(product, 0.333) over the products of three values
// as read (each at most 255), made offline with pow itself; the tests check
// every product against pow.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

namespace cube_root {
constexpr std::int32_t kTabledProduct = 255 * 255 * 255;
constexpr std::size_t kTopStep = 253;   // the step of kTabledProduct

// kStepStarts[f - 1] is the smallest product whose step is f or more; the
// last entry, above every tabled product, ends the search of a step.
constexpr std::array<std::int32_t, kTopStep + 1> kStepStarts = {
    1, 9, 28, 65, 126, 218, 346, 516,
    734, 1007, 1341, 1741, 2214, 2766, 3403, 4131,
    4955, 5883, 6920, 8073, 9347, 10748, 12283, 13957,
    15777, 17749, 19879, 22173, 24637, 27278, 30100, 33111,
    36317, 39723, 43336, 47161, 51206, 55475, 59976, 64713,
    69694, 74925, 80411, 86158, 92173, 98462, 105031, 111886,
    119033, 126478, 134227, 142287, 150663, 159362, 168390, 177752,
    187456, 197506, 207910, 218673, 229801, 241301, 253178, 265439,
    278090, 291136, 304585, 318442, 332713, 347405, 362523, 378073,
    394062, 410496, 427381, 444723, 462528, 480802, 499552, 518783,
    538501, 558713, 579426, 600644, 622374, 644622, 667394, 690697,
    714536, 738918, 763849, 789334, 815381, 841994, 869181, 896947,
    925298, 954241, 983782, 1013926, 1044680, 1076050, 1108043, 1140663,
    1173918, 1207813, 1242355, 1277550, 1313403, 1349922, 1387111, 1424978,
    1463527, 1502767, 1542702, 1583338, 1624682, 1666741, 1709519, 1753023,
    1797260, 1842235, 1887954, 1934424, 1981651, 2029641, 2078399, 2127933,
    2178248, 2229350, 2281246, 2333942, 2387443, 2441756, 2496886, 2552841,
    2609627, 2667248, 2725712, 2785024, 2845192, 2906220, 2968115, 3030883,
    3094530, 3159062, 3224486, 3290808, 3358033, 3426168, 3495219, 3565192,
    3636093, 3707929, 3780704, 3854427, 3929102, 4004736, 4081335, 4158905,
    4237452, 4316982, 4397502, 4479018, 4561535, 4645060, 4729599, 4815158,
    4901743, 4989360, 5078016, 5167717, 5258468, 5350276, 5443147, 5537087,
    5632102, 5728199, 5825383, 5923660, 6023038, 6123521, 6225116, 6327829,
    6431667, 6536635, 6642739, 6749986, 6858382, 6967933, 7078644, 7190523,
    7303575, 7417806, 7533223, 7649832, 7767638, 7886649, 8006869, 8128305,
    8250964, 8374851, 8499973, 8626336, 8753945, 8882807, 9012929, 9144315,
    9276973, 9410908, 9546127, 9682636, 9820440, 9959547, 10099962, 10241690,
    10384740, 10529116, 10674824, 10821871, 10970263, 11120007, 11271107, 11423571,
    11577404, 11732613, 11889203, 12047181, 12206553, 12367326, 12529504, 12693095,
    12858105, 13024539, 13192404, 13361705, 13532450, 13704644, 13878293, 14053404,
    14229982, 14408034, 14587565, 14768583, 14951093, 15135101, 15320613, 15507636,
    15696176, 15886238, 16077829, 16270955, 16465623,
    std::numeric_limits<std::int32_t>::max(),
};

// The products by blocks of 1024: the step at the start of each block, from
// which a product's own step is a few starts further at most.
constexpr int kBlockShift = 10;
constexpr std::size_t kBlocks = (kTabledProduct >> kBlockShift) + 1;

constexpr std::array<std::uint8_t, kBlocks> make_step_at_block()
{
    std::array<std::uint8_t, kBlocks> at_block{};
    std::size_t step = 0;
    for (std::size_t block = 0; block < kBlocks; ++block) {
        while (kStepStarts[step] <= static_cast<std::int32_t>(block << kBlockShift))
            ++step;
        at_block[block] = static_cast<std::uint8_t>(step);
    }
    return at_block;
}
constexpr std::array<std::uint8_t, kBlocks> kStepAtBlock = make_step_at_block();

// The step of a product from 1 to kTabledProduct.
constexpr std::size_t tabled_step(std::int32_t product)
{
    std::size_t step = kStepAtBlock[static_cast<std::size_t>(product >> kBlockShift)];
    while (kStepStarts[step] <= product)
        ++step;
    return step;
}
}
