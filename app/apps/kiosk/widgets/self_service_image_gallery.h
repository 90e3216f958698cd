#pragma once
// The pictures of the tableside item detail: one picture alone, or a pager that swipes
// between them with chevrons, dots and a "page / count" label. A picture that fails
// shows the restaurant placeholder.
#include <QWidget>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;

namespace kestrio {

class NetworkImage;
class NetworkImageLoader;

class SelfServiceImageGallery : public QWidget {
 public:
  static constexpr int kHeight = 280;
  // At least one address; loader: none gives the shared one.
  SelfServiceImageGallery(std::vector<std::string> pictures, QWidget* parent = nullptr,
                          NetworkImageLoader* loader = nullptr);

  int currentPage() const { return currentPage_; }
  int pageCount() const { return static_cast<int>(pictures_.size()); }
  bool hasPager() const { return pictures_.size() > 1; }
  // Moves to the page over 300 ms; the pager's page follows at once.
  void animateToPage(int page);
  NetworkImage* picture(int index) const { return images_.at(static_cast<std::size_t>(index)); }
  QToolButton* leftChevron() const { return left_; }    // none without a pager
  QToolButton* rightChevron() const { return right_; }  // none without a pager
  const std::vector<QPushButton*>& dots() const { return dots_; }
  QString counterText() const;
  QVariantAnimation* slide() const { return slide_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void setOffset(double offset);
  void setPage(int page);
  void placeControls();

  std::vector<std::string> pictures_;
  std::vector<NetworkImage*> images_;
  QWidget* strip_ = nullptr;
  QToolButton* left_ = nullptr;
  QToolButton* right_ = nullptr;
  QWidget* dotRow_ = nullptr;
  std::vector<QPushButton*> dots_;
  QLabel* counter_ = nullptr;
  QVariantAnimation* slide_ = nullptr;
  int currentPage_ = 0;
  double offset_ = 0;  // in pages
  bool dragging_ = false;
  double dragStartX_ = 0, dragStartOffset_ = 0;
};

}  // namespace kestrio
