// The shapes the check lets through: the value awaited first, or the await in the body.
QCoro::Task<> named() {
  const bool ok = co_await ready();
  if (!ok) co_return;
  while (true) {
    const bool more = co_await next();
    if (!more) break;
  }
}
QCoro::Task<> inTheBody() {
  if (session.ok()) co_await clear(key);
  if (f(g(x))) co_return co_await y();
  if (kind == Charge::sale) co_return co_await wlan.processSale(amount);
  bool connected = false;
  if (service) connected = co_await service->ensureConnection();
}
