#!/usr/bin/env python3
"""An independent host of libcalvex.so: loads it with ctypes, as a host
written in another language would, evaluates expressions and reads the
result symbols, and runs an exchange unload job and a load job of its
package on a PostgreSQL cluster of its own."""
import bz2
import ctypes
import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PG_CLUSTER = os.path.join(HERE, "..", "..", "scripts", "pg-cluster.sh")
# The cluster's own programs run without the run time a sanitized build
# preloads into this interpreter for the library (initdb hangs under it).
TOOLS_ENV = {key: value for key, value in os.environ.items() if key != "LD_PRELOAD"}


class Cluster:
    """A PostgreSQL cluster of scripts/pg-cluster.sh, for the exchange jobs."""

    def __init__(self):
        out = subprocess.run(["bash", PG_CLUSTER, "start"], check=True, capture_output=True, text=True,
                             env=TOOLS_ENV).stdout
        pairs = (line.split("=", 1) for line in out.splitlines() if "=" in line)
        self.keys = {key: value.strip("'") for key, value in pairs}
        self.connect = self.keys["TAVRO_PG_CONNECT"]

    def sql(self, statement):
        k = self.keys
        dsn = "host=127.0.0.1 port=%s dbname=%s user=%s" % (k["TAVRO_PG_PORT"], k["TAVRO_PG_DATABASE"],
                                                            k["TAVRO_PG_USER"])
        env = dict(TOOLS_ENV, PGPASSWORD=k["TAVRO_PG_PASSWORD"], PGCLIENTENCODING="WIN1251")
        command = ["psql", dsn, "-X", "-q", "-t", "-A", "-v", "ON_ERROR_STOP=1", "-c", statement.encode("cp1251")]
        return subprocess.run(command, check=True, capture_output=True, env=env).stdout.decode("cp1251").strip()

    def stop(self):
        subprocess.run(["bash", PG_CLUSTER, "stop", self.keys["TAVRO_PG_DIR"]], check=False, capture_output=True,
                       env=TOOLS_ENV)


def wait_for_job(lib, index):
    """Waits until the job's worker is gone (its owner can no longer be set)."""
    for _ in range(3000):
        if not lib.kz_exchangedata_sethwndowner(index, 0):
            return True
        time.sleep(0.01)
    return False


def unload_then_load(lib, check):
    """An SQL-request unload job writes a package of branch B1 for the head
    office HO into the branch's folder; the same database, made the head
    office, loads it with a load job, as the C host's test does between two
    databases."""
    for name in ("kz_exchangedata_out_sql", "kz_exchangedata_in"):
        getattr(lib, name).restype = ctypes.c_int32
        getattr(lib, name).argtypes = [ctypes.c_char_p, ctypes.c_int32] + [ctypes.c_char_p] * 4
    lib.kz_exchangedata_sethwndowner.restype = ctypes.c_bool
    lib.kz_exchangedata_sethwndowner.argtypes = [ctypes.c_int32, ctypes.c_int32]
    lib.kz_exchangedata_currentresult.restype = ctypes.c_int32
    lib.kz_exchangedata_currentresult.argtypes = [ctypes.c_int32]
    lib.kz_exchangedata_currentmessage.restype = ctypes.c_bool
    lib.kz_exchangedata_currentmessage.argtypes = [ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32]
    lib.kz_exchangedata_clear.restype = ctypes.c_bool
    lib.kz_exchangedata_clear.argtypes = [ctypes.c_int32]

    def result(index):
        buffer = ctypes.create_string_buffer(512)
        lib.kz_exchangedata_currentmessage(index, buffer, 511)
        return lib.kz_exchangedata_currentresult(index), buffer.value.decode("cp1251")

    cluster = Cluster()
    try:
        with tempfile.TemporaryDirectory() as folder:
            cluster.sql("DELETE FROM param; DELETE FROM sprbranch; "
                        "CREATE TABLE pkgitems (code varchar(10), name varchar(100)); "
                        "INSERT INTO param (param, value) VALUES ('DATABASEVERSION', '7.1'), ('branchcode', 'B1'); "
                        "INSERT INTO sprbranch (code, outpath, outfile, filenum) VALUES ('HO', '%s', "
                        "'b1[DD][NNNN].txt', 0)" % folder)
            connect = cluster.connect.encode()
            request = "INSERT INTO pkgitems VALUES ('P1', 'из \"хоста\"')".encode("cp1251")
            out = lib.kz_exchangedata_out_sql(connect, 0, b"HO", b"", request, b"")
            check("the unload job's number", out, 1)
            check("the unload job ended", wait_for_job(lib, out - 1), True)
            code, text = result(out - 1)
            check("the unload's result (%s)" % text, code, 1)
            package = cluster.sql("SELECT lastsentfile FROM sprbranch WHERE code = 'HO'")
            check("the package in the branch's folder", package, folder + "/b1HO0001.zip")
            check("the package exists", os.path.exists(package), True)

            cluster.sql("UPDATE param SET value = 'HO' WHERE param = 'branchcode'; "
                        "INSERT INTO sprbranch (code) VALUES ('B1')")
            load = lib.kz_exchangedata_in(connect, 0, b"B1", package.encode(),
                                          cluster.keys["TAVRO_PG_DATABASE"].encode(), b"")
            check("the load job's number", load, 2)
            check("the load job ended", wait_for_job(lib, load - 1), True)
            code, text = result(load - 1)
            check("the load's result (%s)" % text, code, 1)
            check("the row it loaded", cluster.sql("SELECT code || ':' || name FROM pkgitems"), 'P1:из "хоста"')
            check("kz_exchangedata_clear of the unload", lib.kz_exchangedata_clear(out - 1), True)
            check("kz_exchangedata_clear of the load", lib.kz_exchangedata_clear(load - 1), True)
    finally:
        cluster.stop()


def main():
    lib = ctypes.CDLL(sys.argv[1])
    lib.calvex.restype = ctypes.c_int32
    lib.calvex.argtypes = [ctypes.c_char_p]
    dbt = ctypes.c_double.in_dll(lib, "calvex_dbt")
    text = ctypes.c_char_p.in_dll(lib, "calvex_str")
    failures = []

    def check(what, got, want):
        if got != want:
            failures.append(f"{what}: got {got!r}, want {want!r}")

    check("calvex(2+3)", lib.calvex(b"2+3"), 2)
    check("calvex_dbt", dbt.value, 5.0)
    rows = [
        (b"2 > 1", 1, 1.0, None),
        (b"1 > 2", 1, 0.0, None),
        (b"-7", 2, -7.0, None),
        (b"2.5 * 2", 3, 5.0, None),
        (b"CTOD('15.03.2024')", 4, None, b"15.03.24"),
        (b"'abc'", 5, None, b"abc"),
        ("'Привет'".encode("cp1251"), 5, None, "Привет".encode("cp1251")),
        (b"", 6, None, None),
        (b"TRANSLATE('YWJj', 'BASE64', 'BINDATA')", 7, None, None),
        (b"1 +", 0, None, None),
    ]
    for source, code, number, result in rows:
        got = lib.calvex(source)
        check(f"calvex({source!r})", got, code)
        if number is not None:
            check(f"calvex_dbt of {source!r}", dbt.value, number)
        if result is not None:
            check(f"calvex_str of {source!r}", (text.value or b"")[: len(result)], result)

    length = ctypes.c_uint32(0)
    lib.calvex_getblob.restype = ctypes.POINTER(ctypes.c_uint8)
    lib.calvex_getblob.argtypes = [ctypes.POINTER(ctypes.c_uint32)]
    lib.calvex(b"TRANSLATE('YWJj', 'BASE64', 'BINDATA')")
    data = lib.calvex_getblob(ctypes.byref(length))
    check("calvex_getblob", bytes(data[: length.value]), b"abc")

    lib.calvex_compile.restype = ctypes.c_int32
    lib.calvex_compile.argtypes = [ctypes.c_char_p]
    check("calvex_compile ok", lib.calvex_compile(b"A = 1"), 0)
    check("calvex_str after compile", text.value.decode("cp1251"), "нет ошибок")
    if lib.calvex_compile(b"A = (1 +") <= 0:
        failures.append("calvex_compile of a broken script answered no position")

    lib.calvex_errorcount.restype = ctypes.c_int32
    lib.calvex_errormessage.restype = ctypes.c_char_p
    lib.calvex_errormessage.argtypes = [ctypes.c_int32]
    count = lib.calvex_errorcount()
    if count <= 0:
        failures.append("no error entries after failed evaluations")
    check("calvex_errormessage past the end", lib.calvex_errormessage(count), b"")
    if b": " not in lib.calvex_errormessage(count - 1):
        failures.append("error message without its code")

    lib.kz_addvar.restype = ctypes.c_bool
    lib.kz_addvar.argtypes = [ctypes.c_char_p]
    check("kz_addvar", lib.kz_addvar(b"PYVAR = 41 + 1"), True)
    lib.calvex(b"PYVAR")
    check("the variable it made", dbt.value, 42.0)

    lib.kz_menuClear.restype = ctypes.c_int32
    lib.kz_menuActivate.restype = ctypes.c_int32
    lib.kz_menuParameter.restype = ctypes.c_char_p
    check("kz_menuClear", lib.kz_menuClear(), 1)
    check("kz_menuActivate without items", lib.kz_menuActivate(), 0)
    check("kz_menuParameter before a choice", lib.kz_menuParameter(), b"")

    # Exchange jobs: a package's header description without a job (a
    # 251-byte buffer passed as 250), and a start that cannot connect.
    lib.kz_exchangedata_fileinfo.restype = ctypes.c_bool
    lib.kz_exchangedata_fileinfo.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.c_int32]
    with tempfile.TemporaryDirectory() as folder:
        package = os.path.join(folder, "ho_b1.zip")
        lines = "#TIME 2026-06-01 10:00:00\r\n#SOURCE HO\r\n#DESTINATION B1\r\n#TYPE COMMAND\r\n"
        with open(package, "wb") as f:
            f.write(bz2.compress(lines.encode("cp1251"), 9))
        buffer = ctypes.create_string_buffer(b"x" * 250, 251)
        check("kz_exchangedata_fileinfo", lib.kz_exchangedata_fileinfo(package.encode(), buffer, 250), True)
        check("the header description", buffer.value.decode("cp1251"),
              "Данные из филиала 'HO' для филиала 'B1', выгруженные по шаблону ''. Создан 2026-06-01 10:00:00")
        check("zero-filled to the size", buffer.raw[len(buffer.value):250], b"\0" * (250 - len(buffer.value)))
    lib.kz_exchangedata_in.restype = ctypes.c_int32
    lib.kz_exchangedata_in.argtypes = [ctypes.c_char_p, ctypes.c_int32] + [ctypes.c_char_p] * 4
    check("kz_exchangedata_in without a database",
          lib.kz_exchangedata_in(b"DSN=nosuchdsn", 0, b"HO", b"a.zip", b"", b""), -1)
    lib.kz_exchangedata_exists.restype = ctypes.c_bool
    lib.kz_exchangedata_exists.argtypes = [ctypes.c_int32]
    check("no job after a failed start", lib.kz_exchangedata_exists(0), False)
    unload_then_load(lib, check)

    # Mail jobs: a message is a handle; a send to a port where nothing
    # listens ends (status 2) with a negative result.
    lib.kz_smtp_createmessage.restype = ctypes.c_void_p
    lib.kz_smtp_createmessage.argtypes = [ctypes.c_char_p] * 3
    lib.kz_smtp_addtext.restype = ctypes.c_bool
    lib.kz_smtp_addtext.argtypes = [ctypes.c_void_p, ctypes.c_char_p]
    lib.kz_smtp_send.restype = ctypes.c_int32
    lib.kz_smtp_send.argtypes = [ctypes.c_char_p, ctypes.c_void_p] + [ctypes.c_char_p] * 3 + [
        ctypes.c_bool, ctypes.c_int32, ctypes.c_char_p, ctypes.c_int32, ctypes.c_int32]
    for name in ("kz_exchangeservice_status", "kz_exchangeservice_currentresult", "kz_exchangeservice_gettype"):
        getattr(lib, name).restype = ctypes.c_int32
        getattr(lib, name).argtypes = [ctypes.c_int32]
    check("a message without sender", lib.kz_smtp_createmessage(b"a@x.test", b"", b""), None)
    message = lib.kz_smtp_createmessage(b"a@x.test", b"b@x.test", "Офис".encode("cp1251"))
    check("kz_smtp_addtext", lib.kz_smtp_addtext(message, b"body"), True)
    job = lib.kz_smtp_send(b"", message, b"127.0.0.1:1", b"user", b"pass", False, 0, None, 0, 1)
    check("kz_smtp_send gives an index", job >= 0, True)
    for _ in range(1000):
        if lib.kz_exchangeservice_status(job) == 2:
            break
        time.sleep(0.01)
    check("the send job ended", lib.kz_exchangeservice_status(job), 2)
    check("its type", lib.kz_exchangeservice_gettype(job), 1)
    check("its result is a failure", lib.kz_exchangeservice_currentresult(job) < 0, True)

    for line in failures:
        print(line)
    print("python host:", "FAILED" if failures else "passed", f"({len(failures)} failures)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
