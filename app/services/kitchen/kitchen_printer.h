#pragma once
// Kitchen tickets of one kitchen's share of an order: the default ticket, one ticket per
// unit ("cut"), ESC/POS labels ("label") and TSPL labels ("tspl_label").
#include <QStringList>
#include <optional>
#include <string>

#include "app/services/printing/printer_base.h"

namespace kestrio {

// The configuration map of one kitchen print.
using KitchenConfig = Json;

class KitchenPrinter : public PrinterBase {
 public:
  explicit KitchenPrinter(PrinterOptions options = {});

  // The layout the config's `template` names; says how many of its tickets went out.
  QCoro::Task<TicketsSent> print(Json order, KitchenConfig config);
  QCoro::Task<TicketsSent> kitchenDefault(Json order, KitchenConfig config);
  QCoro::Task<TicketsSent> cut(Json order, KitchenConfig config);
  QCoro::Task<TicketsSent> label(Json order, KitchenConfig config);
  QCoro::Task<TicketsSent> tsplLabel(Json order, KitchenConfig config);

  // The texts the layouts send, one entry per ticket.
  QString defaultText(const Json& order, const KitchenConfig& config);
  QStringList cutTexts(const Json& order, const KitchenConfig& config);
  QStringList labelTexts(const Json& order, const KitchenConfig& config);

  QString printDetails(const Json& order, const KitchenConfig& config, int width, int itemSize);
  QString printADetailItemCut(const Json& line, const KitchenConfig& config, int width, const QString& qty,
                              double modDivisor);
  // inForce is the size the line before the block left; 0 reads the config's item size.
  QString printMods(const Json& line, const KitchenConfig& config, bool showPrice, double divisor, int size,
                    int inForce = 0);
  QString printModsLan2(const Json& line, const KitchenConfig& config, bool showPrice, double divisor, int size,
                        int inForce = 0);
  QString printALabelDetailItem(const Json& line, const KitchenConfig& config, int number, int total, const QString& callNumber,
                                const QString& orderType, const QString& place, int width);

  // Value readers.
  static QString _getStr(const Json& map, const std::vector<std::string>& path);
  static bool _getBool(const Json& map, const std::string& key, bool fallback);
  static double _getNum(const Json& map, const std::string& key);
  static Json _getMap(const Json& map, const std::vector<std::string>& path);
  static int _cfgScale(const KitchenConfig& config, const std::string& key, int fallback);
  static int _itemCount(const Json& order);
  static bool _isDeleteOrVoid(const QString& upperStatus);
  static QString _fCmd(int size);
  static QString _trimZeros(double number);
  static QString _seatStr(const Json& line);
  static QString _codeStr(const Json& line, const KitchenConfig& config);
  static Json _getModsAsNodes(const Json& line);
  static double _modUnitPrice(const Json& mod);
  // The table the ticket names: the order's table name, or the one a guest's table order
  // was given when the station took it in.
  static QString _tableName(const Json& order);
  // The order's service time in the counter's "yyyy-MM-dd HH:mm:ss" form; a text that is
  // no ISO-8601 time is printed as it is.
  static QString _serviceTimeText(const Json& order);

 private:
  QCoro::Task<TicketsSent> sendEach(QStringList tickets, std::string unit);
  QString mainText(const Json& line, const KitchenConfig& config, bool lan2) const;
  QString modsText(const Json& line, const KitchenConfig& config, bool showPrice, double divisor, int size, bool lan2,
                   int inForce);
  QString _lmr(const QString& left, const QString& text, const QString& right, int width);
  QString _hrLines(const KitchenConfig& config, int width) const;
  QString _printMargin(const KitchenConfig& config, const char* key) const;
  QString _printKindAndNumber(const Json& order, const KitchenConfig& config, int size);
  QString _printPayStatus(const Json& order, const KitchenConfig& config, int size);
  QString _printVoidStatus(const Json& order);
  QString _printGuest(const Json& order, const KitchenConfig& config) const;
  QString _printTable(const Json& order);
  QString _printCustInfo(const Json& order, const KitchenConfig& config);
  QString _printOnlineTime(const Json& order, const KitchenConfig& config);
  QString _printTimeServerPrinter(const Json& order, const KitchenConfig& config, int size);
  QString _printSummary(const Json& order, const KitchenConfig& config);
  QString chooseLanguage(const QString& main, const QString& second, const KitchenConfig& config) const;
};

}  // namespace kestrio
