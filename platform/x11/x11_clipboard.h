// The clipboard on the X display (internal to the X11 backend), as the
// CLIPBOARD selection, and the PRIMARY selection (the text selected last,
// which the middle button pastes). The program takes the selection only when it puts
// data on the clipboard; other programs then get its text (TARGETS,
// UTF8_STRING, STRING, TEXT, text/plain, text/plain;charset=windows-1251,
// text/html when the program put "HTML Format" there, text/uri-list for
// its files (CF_HDROP), and every registered
// format under its own name with its bytes as they are), in pieces (INCR)
// when it is
// large. While another program holds the selection, reading the clipboard
// asks that program and waits for its answer for a limited time (also in
// pieces). Nothing another program offers is ever taken away from it.
//
// Selection events are handled by the display's reader thread, which never
// waits for the program: requests are answered from a snapshot of the
// clipboard's text.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <utility>

class X11Clipboard {
public:
    // Makes the window that owns the selection and receives answers.
    void Attach(Display* display);
    void Detach();
    Window window() const { return window_; }

    // Reader thread: handles a selection or property event (true when it
    // was one of the clipboard's), and drops pieces of large texts that a
    // program stopped taking.
    bool Handle(const XEvent& event);
    void Expire();

    // The program's side (never the reader thread).
    // Takes the selection for what the program just put on the clipboard.
    void Announce(Time time);
    // Whether another program holds the selection now.
    bool OwnedElsewhere();
    // That program's text (false: none, or no answer in time).
    bool FetchText(std::u16string* text, Time time);
    bool HasText(Time time);
    // That program's data of a named target, as it is.
    bool FetchTarget(const char* target, std::string* data, Time time);
    // PRIMARY: the program offers the text it selected; reading gives the
    // program's own text while it holds the selection, else the owner's.
    void OfferPrimary(const std::u16string& text, Time time);
    bool FetchPrimary(std::u16string* text, Time time);

    // How long an owner may stay silent before the program gives up.
    static constexpr std::chrono::milliseconds kPatience{1500};

private:
    struct Outgoing {  // a large text sent in pieces
        Atom type = None;
        std::string data;
        size_t offset = 0;
        std::chrono::steady_clock::time_point last;
    };
    struct Incoming {  // the answer the program waits for
        bool active = false;
        bool done = false;
        bool ok = false;
        bool incremental = false;
        Atom type = None;
        std::string data;
        std::chrono::steady_clock::time_point last;
    };

    void Answer(const XSelectionRequestEvent& request);
    bool TextFor(Atom target, const std::u16string& text, Atom* type, std::string* data);
    bool FetchFrom(Atom selection, std::u16string* text, Time time);
    // Makes the program's window the selection's owner (mutex held); true
    // when the server agrees. *since: the time the claim was made as of.
    bool TakeSelection(Atom selection, Time time, Time* since);
    void Arrived(const XSelectionEvent& event);
    void PieceArrived();
    void SendPiece(Window requestor, Atom property);
    // Asks the owner to convert the selection to `target` and waits: true
    // with the data, false when the owner refused; *silent when it did
    // not answer in time.
    bool Convert(Atom selection, Atom target, Time time, Atom* type, std::string* data, bool* silent);

    Display* dpy_ = nullptr;
    Window window_ = 0;
    Atom clipboard_ = None, targets_ = None, timestamp_ = None, utf8_ = None, text_ = None, plain_ = None,
         plainUtf8_ = None, html_ = None, plain1251_ = None, uriList_ = None, incr_ = None, multiple_ = None,
         incoming_ = None;

    std::mutex mutex_;
    std::condition_variable arrived_;
    bool owner_ = false;
    Time ownedSince_ = CurrentTime;
    bool primaryOwner_ = false;
    Time primarySince_ = CurrentTime;
    std::u16string primaryText_;
    std::map<std::pair<Window, Atom>, Outgoing> outgoing_;
    Incoming incoming_state_;
    std::mutex fetchMutex_;  // one conversion at a time
};
