// Each function awaits inside a condition; the check reports every one of these lines.
QCoro::Task<> plain() {
  if (co_await ready()) go();
}
QCoro::Task<> negated() {
  if (!co_await ready()) co_return;
}
QCoro::Task<> loop() {
  while (co_await more()) step();
}
QCoro::Task<> negatedLoop() {
  while (!co_await done(std::chrono::minutes(1))) {
  }
}
QCoro::Task<> afterAnd() {
  if (link && co_await link->connect()) go();
}
QCoro::Task<> afterOr() {
  if (!link || !co_await link->connect()) co_return;
}
QCoro::Task<> parenthesised() {
  // The await sits in an inner pair of parentheses, with a member call on its result.
  if ((co_await row(context, item)).has_value()) go();
}
QCoro::Task<> declared() {
  if (std::optional<QString> id = co_await insert(row)) co_return;
}
QCoro::Task<> spanning() {
  // The condition runs over two lines, so its closing parenthesis is not on the line with the
  // co_await.
  if (!co_await qCoro(socket.get())
           .connectToHost(host, port)) {
    co_return;
  }
}
