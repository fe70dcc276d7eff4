#pragma once
// The board table beside the document area: a search field, a state filter, the table of every
// board (BoardTableModel through BoardTableFilter, no widget per row), the commands on the rows
// selected (the check among them), the interval of the periodic check, and the last pass's
// summary with its failed boards. It only shows and forwards: each command is a signal the main
// window hands to the console. UI thread only.

#include <QWidget>

#include <optional>
#include <vector>

#include "app/BoardTableFilter.h"
#include "link/PendingRequests.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QTableView;
class QToolButton;

namespace ornivel {

class BoardTablePanel : public QWidget {
    Q_OBJECT
public:
    explicit BoardTablePanel(BoardTableModel& model, QWidget* parent = nullptr);

    BoardTableFilter& Filter() { return filter_; }
    QTableView* Table() const { return table_; }
    // The numbers of the boards of the profile selected, in the table's order.
    std::vector<int> SelectedBoards() const;
    // The boards of other sites selected, in the table's order.
    std::vector<RemoteBoardKey> SelectedRemoteBoards() const;
    // The broker connection's note (empty: none).
    void ShowBrokerNote(const QString& note);
    // Puts the caret into the search field, its text selected.
    void FocusSearch();

    // The last pass over several boards has ended: its summary, and the boards it failed on.
    void ShowPassSummary(const QString& summary, const std::vector<int>& failedBoards);
    // The periodic check's interval as stored, in minutes (0: off); says nothing back.
    void ShowCheckInterval(int minutes);

Q_SIGNALS:
    // A command for the boards selected (never empty), all of them boards of the profile;
    // kCheck: the check.
    void CommandRequested(std::optional<Request> request, const std::vector<int>& boards);
    // A command for a selection that holds boards of other sites (`remote`, never empty) and
    // maybe boards of the profile (`local`).
    void RemoteCommandRequested(std::optional<Request> request, const std::vector<int>& local,
                                const std::vector<RemoteBoardKey>& remote);
    // The operator set the periodic check's interval, in minutes (0: off).
    void CheckIntervalChosen(int minutes);
    // Enter or a double click on a row: the board's tab.
    void OpenRequested(int board);
    // Delete on one row.
    void DeleteRequested(int board);
    // The last pass's request again, for the boards it failed on.
    void RetryRequested(const std::vector<int>& boards);
    // A command needs one row or more and none is selected; the text says so.
    void Told(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildFilters();
    void BuildTable();
    void BuildCommands();
    void BuildSummary();
    void Command(std::optional<Request> request);
    // The rows selected, in the table's order.
    QModelIndexList SelectedRows() const;
    int CurrentBoard() const;

    BoardTableFilter filter_;
    QLineEdit* search_ = nullptr;
    QComboBox* stateFilter_ = nullptr;
    QLabel* note_ = nullptr;
    QLabel* brokerNote_ = nullptr;
    QTableView* table_ = nullptr;
    QWidget* summaryBox_ = nullptr;
    QPlainTextEdit* summary_ = nullptr;
    QToolButton* onlyFailed_ = nullptr;
    QToolButton* retry_ = nullptr;
    QSpinBox* checkEvery_ = nullptr;
    std::vector<int> failedBoards_;
};

} // namespace ornivel
