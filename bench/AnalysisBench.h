#pragma once

// alx_bench commands of the sequence analyses.
//   alx_bench generate ROWS COLUMNS OUT related   one ancestor; a fixed 5 % of the columns vary between two bases
//   alx_bench plot IN TYPE W OUT.tsv              window plot of every row: row, column, value per line
int generateRelated(long rows, long columns, const char* out);
int plotCommand(const char* in, const char* type, long W, const char* out);
