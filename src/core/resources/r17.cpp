// Data block "R17": the piece-square values, 208 little-endian signed 32-bit integers.
// Each is a packed score read as a signed number (end-game half * 65536 plus the
// middle-game half as unsigned 16 bits) plus 30000. Groups in block order: bishop, king,
// knight (ranks 1..8, files a..d; the board mirrors them onto e..h), pawn (ranks 2..7,
// files a..h), queen, rook. The (mg, eg) tables below are the source; the bytes are
// encoded from them at compile time.
#include "core/resources/blocks.h"
#include "core/types.h"

namespace {

struct MgEg {
  int mg, eg;
};

// Ranks 1..8 from White's side; files a, b, c, d (h, g, f, e take the same values).
constexpr MgEg kBishop[8][4] = {
    {{772, 858}, {820, 885}, {817, 878}, {802, 903}},
    {{810, 878}, {833, 902}, {844, 898}, {829, 916}},
    {{818, 899}, {846, 914}, {820, 913}, {842, 925}},
    {{820, 895}, {836, 909}, {850, 915}, {864, 932}},
    {{813, 898}, {854, 914}, {847, 901}, {856, 930}},
    {{809, 885}, {831, 921}, {826, 919}, {836, 921}},
    {{808, 884}, {811, 895}, {830, 914}, {825, 916}},
    {{777, 869}, {826, 873}, {811, 878}, {802, 891}},
};

constexpr MgEg kKing[8][4] = {
    {{271, 1}, {327, 45}, {271, 85}, {198, 76}},
    {{278, 53}, {303, 100}, {234, 133}, {179, 135}},
    {{195, 88}, {258, 130}, {169, 169}, {120, 175}},
    {{164, 103}, {190, 156}, {138, 172}, {98, 172}},
    {{154, 96}, {179, 166}, {105, 199}, {70, 199}},
    {{123, 92}, {145, 172}, {81, 184}, {31, 191}},
    {{88, 47}, {120, 121}, {65, 116}, {33, 131}},
    {{59, 11}, {89, 59}, {45, 73}, {-1, 78}},
};

constexpr MgEg kKnight[8][4] = {
    {{606, 758}, {689, 789}, {707, 805}, {708, 833}},
    {{704, 787}, {740, 800}, {754, 836}, {766, 862}},
    {{720, 814}, {764, 827}, {787, 846}, {793, 883}},
    {{746, 819}, {789, 852}, {821, 867}, {830, 882}},
    {{747, 809}, {794, 838}, {825, 863}, {832, 893}},
    {{772, 803}, {803, 810}, {839, 838}, {834, 871}},
    {{714, 785}, {754, 804}, {785, 803}, {818, 866}},
    {{580, 754}, {698, 766}, {725, 798}, {755, 837}},
};

// Ranks 2..7; files a..h.
constexpr MgEg kPawn[6][8] = {
    {{127, 196}, {127, 200}, {134, 216}, {143, 206}, {140, 220}, {143, 213}, {131, 201}, {119, 187}},
    {{115, 196}, {109, 196}, {135, 196}, {139, 210}, {156, 210}, {146, 209}, {129, 200}, {102, 202}},
    {{120, 212}, {101, 204}, {130, 198}, {144, 202}, {164, 193}, {141, 194}, {128, 196}, {116, 197}},
    {{137, 216}, {124, 211}, {111, 210}, {125, 201}, {135, 201}, {122, 201}, {111, 220}, {129, 215}},
    {{129, 234}, {112, 226}, {117, 227}, {146, 234}, {116, 236}, {119, 213}, {109, 212}, {116, 219}},
    {{117, 206}, {131, 195}, {121, 218}, {111, 227}, {129, 231}, {108, 225}, {134, 210}, {116, 213}},
};

constexpr MgEg kQueen[8][4] = {
    {{2541, 2613}, {2533, 2625}, {2533, 2635}, {2542, 2656}},
    {{2535, 2627}, {2543, 2651}, {2546, 2660}, {2550, 2678}},
    {{2535, 2643}, {2544, 2664}, {2551, 2673}, {2545, 2685}},
    {{2542, 2659}, {2543, 2679}, {2547, 2695}, {2546, 2706}},
    {{2538, 2653}, {2552, 2676}, {2550, 2691}, {2543, 2703}},
    {{2534, 2644}, {2548, 2664}, {2544, 2670}, {2546, 2683}},
    {{2533, 2632}, {2544, 2655}, {2548, 2658}, {2546, 2674}},
    {{2536, 2607}, {2536, 2630}, {2539, 2639}, {2536, 2646}},
};

constexpr MgEg kRook[8][4] = {
    {{1245, 1371}, {1256, 1367}, {1262, 1370}, {1271, 1371}},
    {{1255, 1368}, {1263, 1371}, {1268, 1379}, {1282, 1378}},
    {{1251, 1386}, {1265, 1372}, {1275, 1378}, {1279, 1374}},
    {{1263, 1374}, {1271, 1381}, {1272, 1371}, {1270, 1387}},
    {{1249, 1375}, {1261, 1388}, {1272, 1387}, {1279, 1374}},
    {{1254, 1386}, {1274, 1381}, {1282, 1373}, {1288, 1390}},
    {{1274, 1384}, {1288, 1385}, {1292, 1400}, {1294, 1375}},
    {{1259, 1398}, {1257, 1380}, {1275, 1399}, {1285, 1393}},
};

constexpr int kValueCount = 5 * 32 + 48;
static_assert(kValueCount * 4 == R17Size);

// The stored integer of one value: the packed word read as signed, plus 30000 (modulo 2^32).
constexpr uint32_t Encode(MgEg v) { return PackScore(v.mg, v.eg).w + 30000u; }

template <int Rows, int Cols>
constexpr void Append(const MgEg (&table)[Rows][Cols], uint32_t* out, int& n) {
  for (int r = 0; r < Rows; ++r)
    for (int c = 0; c < Cols; ++c) out[n++] = Encode(table[r][c]);
}

struct EncodedValues {
  uint32_t v[kValueCount];
};

constexpr EncodedValues EncodeAll() {
  EncodedValues e{};
  int n = 0;
  Append(kBishop, e.v, n);
  Append(kKing, e.v, n);
  Append(kKnight, e.v, n);
  Append(kPawn, e.v, n);
  Append(kQueen, e.v, n);
  Append(kRook, e.v, n);
  return e;
}

constexpr EncodedValues kEncoded = EncodeAll();

}  // namespace

extern constinit const std::array<unsigned char, R17Size> R17Block =
    WordsToLittleEndian<R17Size>(kEncoded.v);
