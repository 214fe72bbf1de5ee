// The engine's face at the console: the board diagram with its statistics and the banner.
#pragma once

// Eight rows of figurines on light and dark squares (a8 and h1 light), then the "Stats" block
// (ply, static evaluation, hash size and fill) as one protocol line.
class Engine;
class Output;
void ShowBoard(Engine& engine);

// The name in large letters, the version line, what the program is and where to report
// problems. Printed by "help".
void PrintBanner(Output& out);
void PrintBanner();  // on standard output

// The table fill in per mille as a whole percentage, halves to the even neighbour.
int HashFullPercent(int permille);

constexpr int BannerPictureLines = 19;
extern const char* const BannerPicture[BannerPictureLines];
