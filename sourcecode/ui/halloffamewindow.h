// The "Hall of fame" window: the ten best finished games of this game
// folder, best first, with the game just entered highlighted. Non-modal: it
// opens from the Statistics menu and beside the new game dialog after a
// lost game, and stays open while the game goes on.
#pragma once

#include <QWidget>

class HallOfFame;
class QKeyEvent;
class QLabel;
class QTableWidget;

class HallOfFameWindow : public QWidget {
  Q_OBJECT
 public:
  explicit HallOfFameWindow(QWidget* parent = nullptr);

  // Shows `fame`; row `highlighted` (0 .. 9, -1 for none) is marked as the
  // game just entered. `notice`, when not empty, says what was wrong with
  // the hall of fame's file.
  void ShowList(const HallOfFame& fame, int highlighted, const QString& notice = {});

  QTableWidget* Table() const { return table_; }
  int HighlightedRow() const { return highlighted_; }
  QString Notice() const;

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  QTableWidget* table_;
  QLabel* empty_;
  QLabel* notice_;
  int highlighted_ = -1;
};
