#pragma once
// The pieces the account pages share: the title bar, the tile grid, the bottom sheet
// host and the dialogs answered without a nested event loop.
#include <qcoro/qcorotask.h>
#include <QString>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QMenu;
class QScrollArea;

namespace kestrio {

// Title and smaller subtitle, a back button, actions on the right; the window's drag area.
class OrgTitleBar : public QWidget {
  Q_OBJECT
 public:
  OrgTitleBar(const QString& title, const QString& subtitle, QWidget* parent);
  void setTitle(const QString& title);
  QString title() const;
  QToolButton* addAction(const QString& objectName, const QString& glyph, const QString& tooltip);
  void clearActions();

 signals:
  void backRequested();

 private:
  QLabel* title_;
  QWidget* actions_;
};

// Tiles 140 high, 16 apart, 4/3/2 columns by the width the grid gets.
class OrgTileGrid : public QWidget {
 public:
  explicit OrgTileGrid(QWidget* parent);
  void setTiles(std::vector<QWidget*> tiles);
  int columns() const { return columns_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void relayout();
  QGridLayout* grid_;
  std::vector<QWidget*> tiles_;
  int columns_ = 0;
};

// A frameless scroll area that lets the page's theme show through.
QScrollArea* orgScrollArea(QWidget* parent);

// Inputs drawn from the page's text colour over a faint fill, readable in every theme:
// with the theme's style sheet in force, the page's palette does not reach them.
void styleOrgInputs(QWidget* root);

// One tile: an icon, a name of at most two lines and a smaller line; `menu` adds the
// corner menu named `menuName`.
QWidget* orgTile(QWidget* parent, const QString& glyph, const QString& name, const QString& detail,
                 QMenu* menu, const QString& menuName, std::function<void()> onTap);

// Holds a sheet over the lower part of the page it covers; a tap above it closes it.
class OrgSheetHost : public QWidget {
  Q_OBJECT
 public:
  // `heightShare` of the page's height, the sheet's own width the page's.
  OrgSheetHost(QWidget* page, QWidget* sheet, double heightShare);
  QWidget* sheet() const { return sheet_; }
  // Lets the user drag the sheet's top edge between these shares of the page's height.
  void setDragRange(double minShare, double maxShare);
  double share() const { return share_; }
  // The handle dragged to `y` within the page.
  void dragTo(int y);

 signals:
  void closed();

 public slots:
  void closeSheet();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void place();
  QWidget* sheet_;
  QWidget* handle_ = nullptr;
  double share_;
  double minShare_ = 0;
  double maxShare_ = 0;
};

// A one-field dialog; the trimmed text when confirmed with something in it.
QCoro::Task<std::optional<QString>> askOrgText(QWidget* parent, QString title, QString label, QString initial,
                                                 QString confirmLabel);

// The exact-name confirmation: "Delete" (red) enabled only for the name itself.
class ExactNameDialog : public QDialog {
  Q_OBJECT
 public:
  ExactNameDialog(QWidget* parent, const QString& title, const QString& text, const QString& fieldLabel,
                  QString name);
  QLineEdit* field() const { return field_; }
  QPushButton* confirmButton() const { return confirm_; }

 private:
  QString name_;
  QLineEdit* field_;
  QPushButton* confirm_;
};
QCoro::Task<bool> askExactName(QWidget* parent, QString title, QString text, QString fieldLabel, QString name);

// Opens the dialog (window-modal, no nested loop) and waits for its answer; the dialog
// is deleted afterwards. True when accepted.
QCoro::Task<bool> awaitOrgDialog(QDialog* dialog);

}  // namespace kestrio
