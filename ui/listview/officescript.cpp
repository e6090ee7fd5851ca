// The Python program that drives LibreOffice through UNO for the exports:
// it starts a headless office of its own (private profile, a pipe named
// after its process), then either fills a copy of a template workbook with
// the report's values or turns an HTML page into a workbook whose first
// sheet takes a given name, and stores the result. Exit codes tell the
// caller what went wrong (see officescript.h).
#include "ui/listview/officescript.h"

// Hands out a complete Python program as a string literal, which lasts for the whole run and must
// not be freed. Its main reads the job file named by the first argument, starts the office and
// retries the pipe for up to 180 seconds, giving up early if the office process has ended. Then
// run opens the input, lets fill write the values or renames the first sheet, and stores the
// output. Handled failures come back as exit codes, and the finally blocks close the document, ask
// the office to terminate and kill it if waiting 30 seconds fails.
const char* OfficeScriptText()
{
    return R"PY(import json, os, subprocess, sys, time

def main():
    job = json.load(open(sys.argv[1], encoding='utf-8'))
    try:
        import uno
        from com.sun.star.beans import PropertyValue
        from com.sun.star.connection import NoConnectException
    except ImportError:
        return 10
    def prop(name, value):
        p = PropertyValue()
        p.Name = name
        p.Value = value
        return p
    pipe = 'tavro_office_%d' % os.getpid()
    try:
        office = subprocess.Popen([job['office'], '--headless', '--invisible', '--nologo', '--norestore',
                                   '--nodefault', '--nolockcheck', '-env:UserInstallation=' + job['profile'],
                                   '--accept=pipe,name=%s;urp;' % pipe],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    except OSError:
        return 10
    try:
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext('com.sun.star.bridge.UnoUrlResolver', local)
        context = None
        # A first start with a new profile on a busy machine can take
        # well over a minute.
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline:
            try:
                context = resolver.resolve('uno:pipe,name=%s;urp;StarOffice.ComponentContext' % pipe)
                break
            except NoConnectException:
                if office.poll() is not None:
                    break
                time.sleep(0.05)
        if context is None:
            return 11
        desktop = context.ServiceManager.createInstanceWithContext('com.sun.star.frame.Desktop', context)
        try:
            return run(job, desktop, uno, prop)
        finally:
            try:
                desktop.terminate()
            except Exception:
                pass
    finally:
        try:
            office.wait(timeout=30)
        except Exception:
            office.kill()

def run(job, desktop, uno, prop):
    load = [prop('Hidden', True)]
    if job.get('filter'):
        load.append(prop('FilterName', job['filter']))
    try:
        doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(job['input']), '_blank', 0, tuple(load))
    except Exception:
        doc = None
    if doc is None:
        return 12
    try:
        if job['mode'] == 'fill':
            code = fill(job, doc)
        else:
            code = 0
            name = job.get('sheetname')
            if name:
                try:
                    doc.Sheets.getByIndex(0).Name = name
                except Exception:
                    pass
        if code:
            return code
        doc.storeToURL(uno.systemPathToFileUrl(job['output']), (prop('FilterName', job['outfilter']),))
        return 0
    except Exception:
        return 14
    finally:
        doc.close(True)

def sheet_named(doc, name):
    sheets = doc.Sheets
    if sheets.hasByName(name):
        return sheets.getByName(name)
    for i in range(sheets.Count):
        sheet = sheets.getByIndex(i)
        if sheet.Name.upper() == name.upper():
            return sheet
    return None

def used_end(sheet):
    cursor = sheet.createCursor()
    cursor.gotoEndOfUsedArea(False)
    return cursor.RangeAddress.EndColumn, cursor.RangeAddress.EndRow

# The row (rows=False: the column) where column (row) n holds the caption:
# values first, then formulas; 0 when none.
def find(sheet, n, caption, by_row):
    if n <= 0 or not caption.strip():
        return 0
    end_col, end_row = used_end(sheet)
    if by_row:
        if n - 1 > end_col:
            return 0
        area = sheet.getCellRangeByPosition(n - 1, 0, n - 1, end_row)
    else:
        if n - 1 > end_row:
            return 0
        area = sheet.getCellRangeByPosition(0, n - 1, end_col, n - 1)
    wanted = caption.upper()
    for values in (area.DataArray, area.FormulaArray):
        for r, line in enumerate(values):
            for c, value in enumerate(line):
                if isinstance(value, float):
                    value = ('%d' % value) if value == int(value) else repr(value)
                if str(value).upper() == wanted:
                    return r + 1 if by_row else c + 1
    return 0

def put(cell, text):
    # Numbers as numbers, so that the workbook's formulas count them; any
    # other text as text (never as a formula).
    try:
        number = float(text.replace('\u00a0', '').replace(' ', '').replace(',', '.'))
        if text.strip() and text.strip()[0] in '0123456789-+.,':
            cell.setValue(number)
            return
    except ValueError:
        pass
    cell.setString(text)

def fill(job, doc):
    default = sheet_named(doc, job['sheet'])
    if default is None:
        return 13
    for item in job['items']:
        sheet = default
        if item.get('sheet'):
            sheet = sheet_named(doc, item['sheet'])
            if sheet is None:
                continue
        column = item.get('column', 0)
        row = item.get('row', 0)
        try:
            if item.get('columnSearch'):
                column = find(sheet, item['columnSearch'][0], item['columnSearch'][1], False)
            if item.get('rowSearch'):
                row = find(sheet, item['rowSearch'][0], item['rowSearch'][1], True)
            if 0 < row <= 65535 and 0 < column <= 255:
                put(sheet.getCellByPosition(column - 1, row - 1), item['value'])
                continue
            names = doc.NamedRanges
            if not names.hasByName(item['name']):
                continue
            cells = names.getByName(item['name']).ReferredCells
            if cells is None:
                continue
            area = cells.RangeAddress
            for r in range(area.EndRow - area.StartRow + 1):
                for c in range(area.EndColumn - area.StartColumn + 1):
                    put(cells.getCellByPosition(c, r), item['value'])
        except Exception:
            continue
    return 0

sys.exit(main())
)PY";
}
