// The CLIPBOARD and PRIMARY selections: the owner side answers from a
// snapshot of the clipboard (or the selected text the program offered), the
// requestor side waits for another owner with patience.
#include "platform/x11/x11_clipboard.h"

#include "platform/kernel/codepage.h"
#include "platform/window/winstate.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// Texts above this size go in pieces of kPiece bytes (both well inside what
// one request of a server with big requests may carry).
constexpr size_t kIncrAbove = 256 * 1024;
// A text of 2.5 MiB goes as pieces of 1, 1 and 0.5 MiB and then an empty one. One of 300 KiB is
// over the limit but fits in a single piece, so it goes as that piece and the empty one.
constexpr size_t kPiece = 1024 * 1024;
// A program that stops taking the pieces of a large text is given up on.
constexpr std::chrono::seconds kStalledSend{10};

using Clock = std::chrono::steady_clock;

// The X side's line ends: "\n".
std::string ToX(const std::u16string& text)
{
    // Searching the UTF-8 form byte by byte is enough: neither "\r" nor "\n" can occur inside a
    // multi-byte character.
    std::string utf8 = Utf16ToUtf8(text), out;
    out.reserve(utf8.size());
    // Only a "\r" directly before "\n" is dropped: "a\r\nb" becomes "a\nb", while a lone "\r",
    // also at the very end, stays.
    for (size_t i = 0; i < utf8.size(); ++i)
        if (!(utf8[i] == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n'))
            out += utf8[i];
    return out;
}

// The clipboard's line ends: "\r\n".
std::u16string FromX(const std::u16string& text)
{
    std::u16string out;
    out.reserve(text.size() + text.size() / 16);
    // The character before is looked up in the input, not the output, so "\r\n" passes unchanged
    // and "\n\n" becomes "\r\n\r\n".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r'))
            out += u'\r';
        out += text[i];
    }
    return out;
}

}  // namespace

// Has to run before any fetch or claim, since those give up while `dpy_` is null. The one window
// made here both owns the selections and receives the answers of other owners.
void X11Clipboard::Attach(Display* display)
{
    std::lock_guard g(mutex_);
    dpy_ = display;
    XSetWindowAttributes a{};
    // Without this mask the server would not report new values of `incoming_`, and a transfer in
    // pieces to the program would stall after its first answer.
    a.event_mask = PropertyChangeMask;
    // An input-only window draws nothing; X requires depth and border width 0 for it. It serves
    // only as an address for selections and properties.
    window_ = XCreateWindow(dpy_, DefaultRootWindow(dpy_), -10, -10, 1, 1, 0, CopyFromParent, InputOnly, CopyFromParent,
                            CWEventMask, &a);
    clipboard_ = XInternAtom(dpy_, "CLIPBOARD", False);
    primaryOwner_ = false;
    primaryText_.clear();
    targets_ = XInternAtom(dpy_, "TARGETS", False);
    timestamp_ = XInternAtom(dpy_, "TIMESTAMP", False);
    utf8_ = XInternAtom(dpy_, "UTF8_STRING", False);
    text_ = XInternAtom(dpy_, "TEXT", False);
    plain_ = XInternAtom(dpy_, "text/plain", False);
    plainUtf8_ = XInternAtom(dpy_, "text/plain;charset=utf-8", False);
    html_ = XInternAtom(dpy_, "text/html", False);
    plain1251_ = XInternAtom(dpy_, "text/plain;charset=windows-1251", False);
    uriList_ = XInternAtom(dpy_, "text/uri-list", False);
    incr_ = XInternAtom(dpy_, "INCR", False);
    multiple_ = XInternAtom(dpy_, "MULTIPLE", False);
    incoming_ = XInternAtom(dpy_, "TAVRO_CLIPBOARD", False);
    owner_ = false;
}

void X11Clipboard::Detach()
{
    std::lock_guard g(mutex_);
    if (dpy_ && window_)
        XDestroyWindow(dpy_, window_);
    window_ = 0;
    owner_ = false;
    outgoing_.clear();
    // Ends a fetch that is still waiting in Convert: it wakes, finds the transfer done but not ok,
    // and returns false at once instead of sitting out its patience.
    incoming_state_.done = true;
    incoming_state_.ok = false;
    arrived_.notify_all();
}

// Returns true when the event belonged to a selection or transfer handled here, so that the caller
// need not look at it further. It takes `mutex_` per case, because Answer, Arrived and
// PieceArrived lock it themselves while SendPiece expects it held.
bool X11Clipboard::Handle(const XEvent& event)
{
    switch (event.type) {
    case SelectionRequest:
        if (event.xselectionrequest.owner != window_)
            return false;
        Answer(event.xselectionrequest);
        return true;
    case SelectionClear: {
        if (event.xselectionclear.window != window_)
            return false;
        if (event.xselectionclear.selection == XA_PRIMARY) {
            std::lock_guard g(mutex_);
            // The notice may be older than a later OfferPrimary, so the server's present owner
            // decides. Clearing the text on the notice alone would empty a selection the program
            // has taken back.
            if (XGetSelectionOwner(dpy_, XA_PRIMARY) != window_) {
                primaryOwner_ = false;
                primaryText_.clear();
            }
            return true;
        }
        if (event.xselectionclear.selection != clipboard_)
            return true;
        {
            std::lock_guard g(mutex_);
            // A loss older than the last time the program took the
            // selection is stale, and so is one while the server still
            // names the program the owner (it took the selection back).
            if (ownedSince_ != CurrentTime && event.xselectionclear.time != CurrentTime &&
                event.xselectionclear.time < ownedSince_)
                return true;
            if (XGetSelectionOwner(dpy_, clipboard_) == window_)
                return true;
            owner_ = false;
        }
        // Called after the guard's block has ended, so that `mutex_` is not held while the window
        // side runs.
        winsys::ClipboardTakenElsewhere();
        return true;
    }
    case SelectionNotify:
        if (event.xselection.requestor != window_)
            return false;
        if (event.xselection.selection == clipboard_ || event.xselection.selection == XA_PRIMARY)
            Arrived(event.xselection);
        return true;
    case PropertyNotify: {
        const XPropertyEvent& p = event.xproperty;
        if (p.window == window_) {
            // The program's own reads delete the property and are reported here as well, with the
            // state PropertyDelete; only a new value carries data.
            if (p.atom == incoming_ && p.state == PropertyNewValue)
                PieceArrived();
            return true;
        }
        // Property events of other windows matter only for transfers in `outgoing_`. The lock
        // covers both the lookup and the sending, so Expire cannot remove the entry in between.
        std::lock_guard g(mutex_);
        if (p.state != PropertyDelete || !outgoing_.count({p.window, p.atom}))
            return false;
        SendPiece(p.window, p.atom);
        return true;
    }
    }
    return false;
}

void X11Clipboard::Expire()
{
    std::lock_guard g(mutex_);
    auto now = Clock::now();
    // `last` is renewed with each piece sent, so the limit applies to the silence between two
    // pieces and not to the length of the whole transfer.
    std::erase_if(outgoing_, [&](const auto& entry) { return now - entry.second.last > kStalledSend; });
}

// Turns the text into the bytes and property type for one text target, or returns false for a
// target that is not text. `data` must come in empty, since the Latin-1 branch appends to it.
bool X11Clipboard::TextFor(Atom target, const std::u16string& text, Atom* type, std::string* data)
{
    if (target == XA_STRING) {
        // ISO 8859-1: what it cannot hold becomes '?'.
        std::string utf8 = ToX(text);
        for (char16_t c : Utf8ToUtf16(utf8))
            data->push_back(c < 0x100 ? static_cast<char>(c) : '?');
        *type = XA_STRING;
        return true;
    }
    if (target == plain1251_) {
        // The system code page: what it cannot hold becomes '?'.
        *data = Utf8ToCp1251(ToX(text));
        *type = plain1251_;
        return true;
    }
    if (target == utf8_ || target == text_ || target == plainUtf8_ || target == plain_) {
        *data = ToX(text);
        *type = target == text_ ? utf8_ : target;
        return true;
    }
    return false;
}

// Collects what the clipboard or the primary text offers, writes the requested form into the
// requestor's property, and then notifies the requestor. A notice goes out in every case, because
// a requestor left without one would wait in vain.
void X11Clipboard::Answer(const XSelectionRequestEvent& request)
{
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // None tells the requestor that the request is refused. It is replaced only at the end, once a
    // property has really been written.
    reply.xselection.property = None;
    // Old clients name no property: the target is the property then.
    Atom property = request.property != None ? request.property : request.target;
    const bool primary = request.selection == XA_PRIMARY;
    bool owner;
    Time since;
    std::u16string text;
    {
        // The state is copied and the lock released: the snapshot calls below leave this class,
        // and storing a large transfer locks `mutex_` again, which a plain mutex does not allow
        // while held.
        std::lock_guard g(mutex_);
        owner = primary ? primaryOwner_ : owner_;
        since = primary ? primarySince_ : ownedSince_;
        if (primary)
            text = primaryText_;
    }
    std::string html;
    const bool hasHtml = owner && !primary && winsys::ClipboardSnapshotHtml(&html);
    // The registered formats go under their own names, as they are.
    std::vector<std::pair<std::string, std::string>> registered;
    if (owner && !primary)
        winsys::ClipboardSnapshotRegistered(&registered);
    const bool hasText = primary || (owner && winsys::ClipboardSnapshotText(&text));
    std::string uris;
    const bool hasFiles = owner && !primary && winsys::ClipboardSnapshotUriList(&uris);
    // With nothing to offer, even TARGETS and TIMESTAMP are refused, as if the program were not
    // the owner.
    if (owner && !primary && !hasText && !hasHtml && !hasFiles && registered.empty())
        owner = false;
    Atom type = None;
    std::string data;
    bool answered = false;
    const std::pair<std::string, std::string>* asked = nullptr;
    // Registered formats are known by name and the request by atom, so the atom's name is fetched
    // for the comparison. `asked` points into `registered`, which therefore must not change until
    // the data has been copied out.
    if (owner && request.target != None && !primary) {
        char* name = XGetAtomName(dpy_, request.target);
        for (const auto& entry : registered)
            if (name && entry.first == name)
                asked = &entry;
        if (name)
            XFree(name);
    }
    if (owner && (primary || request.selection == clipboard_)) {
        if (request.target == targets_) {
            // Xlib takes format 32 data as an array of longs, whatever their size in memory. Atom
            // is an unsigned long, so the vector can be passed as it is.
            std::vector<Atom> list = {targets_, timestamp_};
            // For PRIMARY only these text targets are added: the HTML, file and registered sources
            // are left empty for it above.
            if (hasText)
                list.insert(list.end(), {utf8_, XA_STRING, text_, plainUtf8_, plain_, plain1251_});
            if (hasHtml)
                list.push_back(html_);
            if (hasFiles)
                list.push_back(uriList_);
            for (const auto& entry : registered)
                list.push_back(XInternAtom(dpy_, entry.first.c_str(), False));
            XChangeProperty(dpy_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(list.data()), static_cast<int>(list.size()));
            answered = true;
        } else if (request.target == timestamp_) {
            // A long and not a 32-bit integer, for the same Xlib rule on format 32.
            long stamp = static_cast<long>(since);
            XChangeProperty(dpy_, request.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&stamp), 1);
            answered = true;
        } else if (request.target != multiple_ &&
                   (asked || (request.target == uriList_ && hasFiles) ||
                    (request.target == html_ ? hasHtml : hasText && TextFor(request.target, text, &type, &data)))) {
            // A registered format wins over the built-in ones of the same name. When none of these
            // three branches applies, TextFor has already filled `type` and `data` in the
            // condition above.
            if (asked) {
                type = request.target;
                data = asked->second;
            } else if (request.target == uriList_) {
                type = uriList_;
                data = std::move(uris);
            } else if (request.target == html_) {
                type = html_;
                data = std::move(html);
            }
            if (data.size() > kIncrAbove) {
                // In pieces: the size first; each deletion of the property
                // by the requestor asks for the next piece.
                XSelectInput(dpy_, request.requestor, PropertyChangeMask);
                long size = static_cast<long>(data.size());
                XChangeProperty(dpy_, request.requestor, property, incr_, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
                std::lock_guard g(mutex_);
                outgoing_[{request.requestor, property}] = Outgoing{type, std::move(data), 0, Clock::now()};
            } else {
                XChangeProperty(dpy_, request.requestor, property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), static_cast<int>(data.size()));
            }
            answered = true;
        }
    }
    if (answered)
        reply.xselection.property = property;
    // Sent after the property change on the same connection, so the server handles them in that
    // order and the requestor finds the data in place when the notice arrives.
    XSendEvent(dpy_, request.requestor, False, NoEventMask, &reply);
    XFlush(dpy_);
}

// Expects the caller to hold `mutex_`. Each call answers one deletion of the property by the
// requestor.
void X11Clipboard::SendPiece(Window requestor, Atom property)
{
    auto it = outgoing_.find({requestor, property});
    if (it == outgoing_.end())
        return;
    Outgoing& o = it->second;
    // Once the offset has reached the end, `n` is 0 and the write below stores an empty property,
    // which the requestor reads as the end.
    size_t n = std::min(kPiece, o.data.size() - o.offset);
    XChangeProperty(dpy_, requestor, property, o.type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(o.data.data() + o.offset), static_cast<int>(n));
    o.offset += n;
    o.last = Clock::now();
    if (n == 0) {
        // The empty piece ends the transfer.
        outgoing_.erase(it);
        XSelectInput(dpy_, requestor, NoEventMask);
    }
    XFlush(dpy_);
}

// Handles the owner's first answer to Convert. Answers that come when no fetch is active, such as
// one after the patience has run out, are ignored.
void X11Clipboard::Arrived(const XSelectionEvent& event)
{
    std::lock_guard g(mutex_);
    Incoming& in = incoming_state_;
    if (!in.active || in.done)
        return;
    if (event.property == None) {
        in.done = true;
        in.ok = false;
        arrived_.notify_all();
        return;
    }
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    // Reading the property deletes it, which also starts a transfer in
    // pieces.
    if (XGetWindowProperty(dpy_, window_, incoming_, 0, 1L << 26, True, AnyPropertyType, &type, &format, &count, &after,
                           &bytes) != Success) {
        in.done = true;
        in.ok = false;
    } else if (type == incr_) {
        // The transfer is not done yet, so Convert keeps waiting while PieceArrived gathers the
        // data. The announced size is not used.
        in.incremental = true;
        in.data.clear();
    } else {
        in.type = type;
        // Format 32 items arrive as longs in memory: where a long has 8 bytes, five atoms give 40
        // bytes, and HasText divides by the same size. For format 8 the unit is 1.
        size_t unit = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        in.data.assign(reinterpret_cast<const char*>(bytes), count * unit);
        in.done = true;
        in.ok = true;
    }
    if (bytes)
        XFree(bytes);
    // Restarts the patience, which Convert counts from the last sign of life.
    in.last = Clock::now();
    arrived_.notify_all();
}

// Adds one piece to the data. Reading it deletes the property, and that deletion asks the owner
// for the next piece.
void X11Clipboard::PieceArrived()
{
    std::lock_guard g(mutex_);
    Incoming& in = incoming_state_;
    // An owner's first write to the property also raises a PropertyNotify, before its
    // SelectionNotify. The `incremental` test leaves that value for Arrived to read.
    if (!in.active || in.done || !in.incremental)
        return;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* bytes = nullptr;
    if (XGetWindowProperty(dpy_, window_, incoming_, 0, 1L << 26, True, AnyPropertyType, &type, &format, &count, &after,
                           &bytes) == Success) {
        if (count == 0) {
            in.done = true;  // the empty piece: the text is whole
            in.ok = true;
        } else {
            in.type = type;
            in.data.append(reinterpret_cast<const char*>(bytes), count * static_cast<size_t>(format / 8));
        }
    }
    if (bytes)
        XFree(bytes);
    in.last = Clock::now();
    arrived_.notify_all();
}

void X11Clipboard::Announce(Time time)
{
    std::lock_guard g(mutex_);
    if (!dpy_)
        return;
    // The claim and its time change under one lock, so a SelectionClear handled meanwhile is
    // compared with the finished state.
    owner_ = TakeSelection(clipboard_, time, &ownedSince_);
    XFlush(dpy_);
}

// Expects the caller to hold `mutex_`, which guards the time behind `since`. Returns whether the
// server names the program's window as owner in the end.
bool X11Clipboard::TakeSelection(Atom selection, Time time, Time* since)
{
    *since = time;
    // The server drops a claim that is too old without any error, so only asking for the owner
    // shows whether it worked.
    XSetSelectionOwner(dpy_, selection, window_, time);
    if (XGetSelectionOwner(dpy_, selection) != window_ && time != CurrentTime) {
        // Another client took the selection after the program's last user
        // event (the server ignores an older claim): the program's data is
        // the newest all the same, so it claims the selection as of now.
        *since = CurrentTime;
        XSetSelectionOwner(dpy_, selection, window_, CurrentTime);
    }
    return XGetSelectionOwner(dpy_, selection) == window_;
}

bool X11Clipboard::OwnedElsewhere()
{
    // The server is asked even while the program thinks it owns the
    // selection: its notice of the loss may still be on the way.
    {
        std::lock_guard g(mutex_);
        if (!dpy_)
            return false;
    }
    Window owner = XGetSelectionOwner(dpy_, clipboard_);
    // No owner at all counts as not elsewhere, just like the program's own window.
    return owner != None && owner != window_;
}

// One complete request to a selection's owner: it sends the request and sleeps until Arrived or
// PieceArrived reports the end. It must not run on the thread that calls Handle, which could then
// never deliver the answer.
bool X11Clipboard::Convert(Atom selection, Atom target, Time time, Atom* type, std::string* data, bool* silent)
{
    *silent = false;
    // There is one `incoming_` property and one incoming state, so fetches go one after another.
    // This lock is taken before `mutex_` and held for the whole transfer.
    std::lock_guard one(fetchMutex_);
    // A unique_lock, because the wait below has to give `mutex_` up for the answer to be stored.
    std::unique_lock g(mutex_);
    if (!dpy_)
        return false;
    incoming_state_ = Incoming{};
    incoming_state_.active = true;
    incoming_state_.last = Clock::now();
    // Removes what an earlier, abandoned transfer may have left in the property, so that it is not
    // taken for this answer.
    XDeleteProperty(dpy_, window_, incoming_);
    XConvertSelection(dpy_, selection, target, incoming_, window_, time);
    XFlush(dpy_);
    // The owner may answer in many pieces; it is given up on only when it
    // stays silent for the whole patience.
    while (!incoming_state_.done) {
        // Worked out anew on each turn: a piece that arrived during the wait has moved `last`, and
        // the loop then goes on waiting although the old deadline has passed.
        auto deadline = incoming_state_.last + kPatience;
        if (arrived_.wait_until(g, deadline) == std::cv_status::timeout &&
            Clock::now() >= incoming_state_.last + kPatience)
            break;
    }
    // A refusal is done but not ok; silence is not done at all. FetchFrom tries a second target
    // only after the former.
    bool ok = incoming_state_.done && incoming_state_.ok;
    *silent = !incoming_state_.done;
    if (ok) {
        *type = incoming_state_.type;
        *data = std::move(incoming_state_.data);
    }
    // Clears `active`, so an answer that comes too late finds no fetch to disturb.
    incoming_state_ = Incoming{};
    return ok;
}

bool X11Clipboard::FetchText(std::u16string* text, Time time)
{
    return FetchFrom(clipboard_, text, time);
}

bool X11Clipboard::FetchFrom(Atom selection, std::u16string* text, Time time)
{
    Atom type = None;
    std::string data;
    bool silent = false;
    // The type is checked as well, since an owner may answer with another type than the one asked
    // for.
    if (Convert(selection, utf8_, time, &type, &data, &silent) && type == utf8_) {
        *text = FromX(Utf8ToUtf16(data));
        return true;
    }
    if (silent)
        return false;  // an owner that does not answer is not asked twice
    if (Convert(selection, XA_STRING, time, &type, &data, &silent) && type == XA_STRING) {
        std::u16string latin;
        // Latin-1 codes equal the first 256 Unicode ones. Reading the bytes as unsigned keeps 0xE9
        // as U+00E9 where a signed char would turn it into 0xFFE9.
        for (unsigned char c : data)
            latin.push_back(c);
        *text = FromX(latin);
        return true;
    }
    return false;
}

// `data` counts only when the result is true: an answer of another type is still written to it
// before the type is compared.
bool X11Clipboard::FetchTarget(const char* target, std::string* data, Time time)
{
    if (!target || !*target)
        return false;
    Atom wanted = None;
    {
        // Released again before Convert, which locks `mutex_` itself.
        std::lock_guard g(mutex_);
        if (!dpy_)
            return false;
        wanted = XInternAtom(dpy_, target, False);
    }
    Atom type = None;
    bool silent = false;
    return Convert(clipboard_, wanted, time, &type, data, &silent) && type == wanted;
}

// Asks for the list of targets and not the text, so a large text is not transferred just to learn
// that it exists.
bool X11Clipboard::HasText(Time time)
{
    Atom type = None;
    std::string data;
    bool silent = false;
    if (!Convert(clipboard_, targets_, time, &type, &data, &silent) || type != XA_ATOM)
        return false;
    // Arrived stored the atoms as raw bytes of longs; they are copied into a vector of atoms so
    // that they are properly aligned when read.
    std::vector<Atom> atoms(data.size() / sizeof(Atom));
    std::memcpy(atoms.data(), data.data(), atoms.size() * sizeof(Atom));
    for (Atom a : atoms)
        if (a == utf8_ || a == XA_STRING || a == text_ || a == plainUtf8_)
            return true;
    return false;
}

void X11Clipboard::OfferPrimary(const std::u16string& text, Time time)
{
    std::lock_guard g(mutex_);
    if (!dpy_)
        return;
    // Set under the same lock as the claim, so a request that follows the claim at once is
    // answered with the new text.
    primaryText_ = text;
    primaryOwner_ = TakeSelection(XA_PRIMARY, time, &primarySince_);
    XFlush(dpy_);
}

bool X11Clipboard::FetchPrimary(std::u16string* text, Time time)
{
    {
        std::lock_guard g(mutex_);
        if (!dpy_)
            return false;
        // The program's own selection is read from memory, without a round trip through the
        // server's events. The server is asked too, because the notice of a loss may not have been
        // handled yet.
        if (primaryOwner_ && XGetSelectionOwner(dpy_, XA_PRIMARY) == window_) {
            *text = FromX(primaryText_);
            return true;
        }
    }
    // Without an owner there is nothing to convert, and FetchFrom would only ask in vain for both
    // text types.
    if (XGetSelectionOwner(dpy_, XA_PRIMARY) == None)
        return false;
    return FetchFrom(XA_PRIMARY, text, time);
}
