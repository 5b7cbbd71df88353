#pragma once

// alx_bench generate-map RINGS LENGTH BOXES OUT: OUT.fas, OUT.tsv and OUT.cirp.
int generateMapCommand(int argc, char** argv);
// alx_bench map IN OUT.eps [--boxes TSV] [--table OUT.tsv]; built with the widgets only.
int mapCommand(int argc, char** argv);
