#pragma once
// Which boards a command is for: every board, one board by its number, or a set of board
// numbers. The ribbon names its tabs after a selection ("AllTablo" for every board, "ID" + the
// number for one), and the document list keeps each document's tab by that name; those names
// are parsed here, once, and nothing else reads them. A plain value: any thread.

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace ornivel {

class BoardSelection {
public:
    // Every board of the list, in list order.
    static BoardSelection All();
    // The board with that number (none when the list has no such board).
    static BoardSelection One(int number);
    // The boards with these numbers, in list order; no tab stands for a set.
    static BoardSelection Set(std::vector<int> numbers);

    // The selection a tab name stands for: "AllTablo", or "ID" followed by a board number
    // written as BoardSelection::One writes it. nullopt for any other text.
    static std::optional<BoardSelection> FromTabName(QStringView tabName);
    // The tab name of every board or of one board; empty for a set.
    QString TabName() const;

    bool IsAll() const { return kind_ == Kind::All; }
    // The number of the one board selected, by its tab or as a set of one (a row of the board
    // table); nullopt for every board or a set of another size.
    std::optional<int> OneBoard() const;
    // Whether board `number` is among the selected ones.
    bool Includes(int number) const;

    friend bool operator==(const BoardSelection&, const BoardSelection&) = default;

private:
    enum class Kind { All, One, Set };
    BoardSelection(Kind kind, std::vector<int> numbers)
        : kind_(kind)
        , numbers_(std::move(numbers)) {}

    Kind kind_;
    std::vector<int> numbers_; // One: exactly one; Set: sorted, each once
};

// The board's caption wherever the operator sees a board: its name, or "Табло N" when the name is
// blank. AsTyped: the name as typed (the ribbon's tab); Quoted: the trimmed name in «» after
// "Табло " (a status line); InSentence: the trimmed name, or "табло N" inside a sentence.
enum class CaptionForm { AsTyped, Quoted, InSentence };
QString BoardCaption(int number, const QString& name, CaptionForm form = CaptionForm::AsTyped);

} // namespace ornivel
