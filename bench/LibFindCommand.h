#pragma once

// alx_bench libfind ROWS.fas LIBRARY PERCENT OUT.tsv [--threads N] [--item-by-item]
//   the library find of every item over the rows, both strands, codes on: one hit a line (item, row, charNo,
//   charNo2, direction), sorted by item, row, column and strand. LIBRARY is a library file (the items of All),
//   lines of name, term and memo separated by tabs, or --repeat TERM (the expansions of a repeat notation).
//   --item-by-item searches the items one after the other with the term search alone (one worker).
int libfindCommand(int argc, char** argv);
