// kestrio-zelmora: a local Zelmora for the demo store, with one restaurant of the demo
// key and a small menu. An order posted to /dev/orders is pending and announced.
//   kestrio-zelmora HTTP_PORT FEED_PORT DEMO_KEY
#include <QCoreApplication>
#include <cstdio>

#include "app/services/delivery/stand_in/zelmora_stand_in.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments().mid(1);
  bool httpOk = false, feedOk = false;
  const uint http = args.value(0).toUInt(&httpOk);
  const uint feed = args.value(1).toUInt(&feedOk);
  if (args.size() != 3 || !httpOk || !feedOk || http == 0 || feed == 0 || http > 65535 || feed > 65535) {
    std::fprintf(stderr, "usage: kestrio-zelmora HTTP_PORT FEED_PORT DEMO_KEY\n");
    return 2;
  }
  kestrio::ZelmoraStandIn standIn(static_cast<quint16>(http), static_cast<quint16>(feed));
  if (!standIn.listening()) {
    std::fprintf(stderr, "kestrio-zelmora: cannot listen on 127.0.0.1:%u and %u\n", http, feed);
    return 1;
  }
  standIn.addRestaurant(args[2], Json::parse(R"({"restaurant_id":"zel-demo-1","name":"Zelmora Demo Kitchen",
    "phone":"555-0100","address":"1 Demo Street"})"));
  standIn.setMenu(Json::parse(R"([
    {"id":"c1","name":"Noodles","items":[{"id":"i1","name":"Pad Thai","price":12.75},{"id":"i2","name":"Pho","price":11.5}]},
    {"id":"c2","name":"Drinks","items":[{"id":"i3","name":"Thai Tea","price":4}]}])"));
  std::printf("kestrio-zelmora: %s and %s\n", qPrintable(standIn.apiBase()), qPrintable(standIn.feedBase()));
  std::fflush(stdout);
  return app.exec();
}
