// Prices tickets read from standard input, one JSON document per line, and writes
// each priced ticket as one line of JSON. A line that is not a ticket (blank,
// unparsable, not a JSON object) gives {"error": "..."} in its place, so output lines
// stay aligned with input lines; the exit code is then 1.
#include <iostream>
#include <stdexcept>
#include <string>

#include "app/domain/orders/order_pricing.h"

int main(int argc, char** argv) {
  std::string buildNo;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.rfind("--build-no=", 0) == 0) {
      buildNo = arg.substr(11);
    } else {
      std::cerr << "usage: calc_prices [--build-no=<n>] < tickets.jsonl > priced.jsonl\n";
      return 2;
    }
  }
  std::ios::sync_with_stdio(false);
  int failures = 0;
  std::string line;
  long lineNo = 0;
  while (std::getline(std::cin, line)) {
    ++lineNo;
    std::string error;
    if (line.find_first_not_of(" \t\r") == std::string::npos) {
      error = "blank line";
    } else {
      try {
        Json ticket = Json::parse(line);
        if (!ticket.is_object()) throw std::invalid_argument("not a ticket: a JSON object is expected");
        kestrio::calcPrices(ticket, true, buildNo);
        std::cout << ticket.dump() << '\n';
        continue;
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    ++failures;
    std::cerr << "calc_prices: line " << lineNo << ": " << error << '\n';
    std::cout << Json{{"error", error}}.dump() << '\n';
  }
  std::cout.flush();
  return failures == 0 ? 0 : 1;
}
