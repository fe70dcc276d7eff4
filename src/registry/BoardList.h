#pragma once
// The board list: owns the board records in list order (the board sections in file order, then
// the boards added since), keeps MaxBoardNumber, and finds the boards a selection stands for.
// Needs no window: a registration hook lets the main window build each board's tab as the board
// joins the list. UI thread only.

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "profile/ProfileFile.h"
#include "registry/Board.h"
#include "registry/BoardSelection.h"

namespace ornivel {

// A board number as section names write it: a whole decimal number, optionally
// negative, and nothing else.
std::optional<int> ParseBoardNumber(QStringView text);
// The settings file's section of the program's own settings ("ActivePage", "MakerUrl").
inline constexpr char kSettingSection[] = "Setting";
// The number of a board section: "TBL" in any letter case followed by a decimal number.
std::optional<int> BoardNumberOfSection(const QString& section);
// The stored index of the active ribbon tab ("ActivePage" of "Setting"): 0 the all-boards tab,
// i the i-th board. One transaction.
void SaveActivePage(ProfileFile& profile, int index);

// The board sections of a settings file read into records, in file order, the first section of
// each number only: what BoardList::LoadBoards makes its boards of. Reading them touches no
// section but the board sections and parses none into lines (IniDocument::VisitKeys), so it may
// run on another thread while the document's other sections are read (a start reads them while
// it builds its windows).
struct StoredBoards {
    std::vector<QString> sections;
    std::vector<int> numbers;
    std::vector<BoardFields> records;
    int highestNumber = -1; // of every board section, a second one of a number included
};
StoredBoards ReadStoredBoards(const IniDocument& settings);

class BoardList {
public:
    // Called with every board that joins the list, loaded or added, after it has joined.
    using RegisterHook = std::function<void(Board&)>;

    explicit BoardList(ProfileFile profile, RegisterHook boardTabHook = {});

    // Loads every board section of the settings file, in file order, from one read; call once,
    // on an empty list. A section is a board's when BoardNumberOfSection gives its number; any
    // other section, and a second section for a number already loaded, is left alone (kept in
    // the file, not loaded). Loading writes nothing. Returns the index of the tab to make
    // active: the stored "ActivePage" of "Setting" when a tab has it (0 the all-boards tab,
    // i the i-th board), else 0. Throws ProfileReadError when the file cannot be read.
    int LoadBoards();
    // The same from the settings file as a start already read it (the list's own file) and
    // its board sections read already (ReadStoredBoards of that reading).
    int LoadBoards(const IniDocument& settings, StoredBoards stored);

    // Adds a board with the next number and registers it at the end of the list. One
    // transaction chooses the number, one above both MaxBoardNumber and the highest board
    // section in the file now (another process may have added one), and writes every key of
    // the board in the add command's order. A refused write throws ProfileWriteError and
    // changes nothing. Throws std::overflow_error when no number is left.
    Board& AddBoard(const BoardFields& fields);

    // Erases every section of the board from the file (any letter case, every copy), then
    // removes it from the list (MaxBoardNumber stays). Without such a board in the list, erases
    // "TBL" + number all the same. Returns whether a board was removed; a refused write throws
    // ProfileWriteError and keeps the board.
    bool DeleteBoard(int number);

    // The first board with that number, or null.
    Board* Find(int number) const;
    // The one board a selection of one board stands for; null for every board, a set, or a
    // number no board has.
    Board* OneBoardOf(const BoardSelection& selection) const;
    // The boards a request for that selection goes to, in list order.
    std::vector<Board*> TargetsOf(const BoardSelection& selection) const;

    const std::vector<std::unique_ptr<Board>>& Boards() const { return boards_; }
    int MaxBoardNumber() const { return maxBoardNumber_; }

private:
    int IndexOf(int number) const;
    void Register(std::unique_ptr<Board> board);

    ProfileFile profile_;
    RegisterHook boardTabHook_;
    std::vector<std::unique_ptr<Board>> boards_;
    int maxBoardNumber_ = -1;
};

} // namespace ornivel
