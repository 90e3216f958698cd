// Prices tickets read from standard input, one JSON document per line, and writes
// each priced ticket as one line of JSON. A line that is not a ticket gives
// {"error": "..."} in its place, so output lines stay aligned with input lines;
// the exit code is then 1.
#include <iostream>
#include <string>

#include "app/apps/orders/utils/order_pricing.h"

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
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      Json ticket = Json::parse(line);
      kestrio::calcPrices(ticket, true, buildNo);
      std::cout << ticket.dump() << '\n';
    } catch (const std::exception& e) {
      ++failures;
      std::cerr << "calc_prices: line " << lineNo << ": " << e.what() << '\n';
      std::cout << Json{{"error", e.what()}}.dump() << '\n';
    }
  }
  std::cout.flush();
  return failures == 0 ? 0 : 1;
}
