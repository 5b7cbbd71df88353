#pragma once

// alx_bench commands of the sequence analyses.
//   alx_bench generate ROWS COLUMNS OUT related   one ancestor; a fixed 5 % of the columns vary between two bases
//   alx_bench plot IN TYPE W OUT.tsv              window plot of every row: row, column, value per line;
//                                             TYPE identity (rule 0), identity1, identity2, gc, kd, eisenberg, hw
//   alx_bench primers IN OUT.tsv [KEY=VALUE...] [--vs-primer3]
//                                             degenerate primers of all rows; keys L, gc=MIN-MAX, each3, dp3,
//                                             com, m, product=MIN-MAX, strands=5|3|both, gaps=skip|void
//   alx_bench molweight IN.fas [--protein] [OUT.txt]   the molecular-weight report of every row (DNA unless
//                                             --protein); read, weighed and written times on stderr
//   alx_bench bestposition IN ROW FROM TO TAG RULE
//                                             best place of a segment: best start, score, ties
int primersCommand(int argc, char** argv);
int bestPositionCommand(int argc, char** argv);
int generateRelated(long rows, long columns, const char* out);
int plotCommand(const char* in, const char* type, long W, const char* out);
int molWeightCommand(int argc, char** argv);
