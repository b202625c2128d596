#!/usr/bin/env python3
"""Puts the one banner form on every C and C++ file given (or checks it).

//===- NAME - TITLE ------------------------------------------*- C++ -*-===//
//
// What the file holds.
//
//===----------------------------------------------------------------------===//
"""
import os, re, sys
TITLES = {
 'bench_host.h': 'What every benchmark shares', 'bench_shop.h': 'The full-size shop of the benchmarks',
 'price_list_bench.cpp': 'A large promotion against the price change', 'price_reader_bench.cpp': 'The reader against bare line reading',
 'recognition_bench.cpp': 'The goods index and the recognition', 'sqlite_import.c': 'The price change done with SQLite',
 'table_walk_bench.cpp': "The table services at the index's rate",
 'entries.cpp': 'The exported entries of GLAVRO.dll', 'identity.cpp': 'Identity and checks', 'memory.cpp': 'The checking allocator',
 'memory.h': "The host's checking allocator", 'registry.h': 'How the host provides its services',
 'state.cpp': "The host's state as the plug-in sees it", 'dialogs.cpp': "The host's own dialogs",
 'menu.cpp': 'Menu register and unregister', 'messages.cpp': 'Message window and message box',
 'wdialog.cpp': 'WDialogBase as the host implements it', 'find_files.cpp': 'The find-files object',
 'columns.h': 'The columns of the data commands', 'data_commands.h': 'The data commands', 'dump.cpp': 'The dumps of the data commands',
 'fields.cpp': 'A load file field into its record', 'fields.h': 'One field of a record', 'load.cpp': 'The loads of the data commands',
 'load_file.cpp': 'The rows of a load file as records', 'load_file.h': 'A load file read as records',
 'whole_tables.cpp': 'Whole table files of the data commands', 'whole_tables.h': 'The tables of the data commands',
 'goods.cpp': 'The current goods', 'amounts.cpp': 'Amounts, VAT and rounding', 'csv.cpp': 'The CSV reader and writer',
 'csv.h': 'The CSV files of the stand-in host', 'letters.cpp': "The host's letter kinds", 'texts.cpp': 'Texts, dates and numbers',
 'texts.h': 'Text helpers of the amounts', 'vat.h': "The host's VAT table",
 'Konfiguracja.cpp': 'Reading and writing the configuration', 'KonfiguracjaCennikow.h': 'The configuration record',
 'BuforRekordu.h': 'Fields of packed host records', 'OtworzPlik.cpp': 'The open functions', 'OtworzPlik.h': 'The open functions',
 'PunktWejscia.cpp': "The DLL's own entry point", 'RamkaSprzatania.cpp': 'A clean-up exception frame',
 'RamkaSprzatania.h': 'A clean-up exception frame', 'TablicaFunkcjiHosta.h': 'The host service table',
 'Wiazanie.cpp': "Binding of the host's services", 'CImpVelmoranCen.cpp': 'The command object',
 'CImpVelmoranCen.h': 'The command object of a command', 'CzytanieCennika.cpp': 'The price-file reader',
 'ImportKatalogu.cpp': 'The directory import', 'KopiowaniePliku.cpp': 'The file copy of archiving',
 'KopiowaniePliku.h': 'The file copy of archiving', 'BityZaznaczen.cpp': 'One bit of a warehouse bit-set',
 'CennikSpecjalny.cpp': 'Special price lists', 'ZmianaCen.cpp': 'The warehouse price change',
 'IndeksMagazynu.cpp': 'The goods index of one warehouse', 'IndeksMagazynu.h': 'The goods index of a warehouse',
 'KodyTowarow.cpp': "Goods codes in the host's letters", 'KodyTowarow.h': "Goods codes in the host's letters",
 'Rozpoznawanie.cpp': 'Recognition of the items', 'Komunikaty.cpp': 'Messages and the ini file',
 'Komunikaty.h': 'Messages and the ini file', 'Menu.cpp': 'The menu, the option and the notice',
 'Menu.h': 'The menu, the option and the notice', 'PunktyWejscia.cpp': 'Entry points and load checks',
 'PunktyWejscia.h': 'Entry points and load checks', 'failure_answer.h': 'What a failed call answers',
 'host_records.h': 'Layouts of the host records', 'host_services.inc': 'The one list of host services',
 'host_types.h': 'Types the plug-in and host share', 'mazovia.h': "Polish letters in the host's code pages",
 'wdialogbase.h': "The host's dialog base class",
 'config_file.h': "A test's configuration file", 'paths.h': 'Paths the tests use', 'plugin_binding.h': 'Binding the table afresh',
 'config_commands_test.cpp': 'config show and config set', 'data_commands_test.cpp': 'The data commands',
 'dry_run_test.cpp': 'The dry run', 'glavro_run.h': 'Running glavro.exe', 'host_arguments_test.cpp': 'Arguments without answers',
 'main.cpp': 'The test program', 'module_test.cpp': 'The plug-in module on disk', 'price_change_e2e_test.cpp': 'The price change end to end',
 'run_summary_test.cpp': 'The run summary', 'shell_e2e_test.cpp': 'The shell as a person sees it', 'shop_lock_test.cpp': 'One host per shop',
 'shop_setup.h': 'A small shop for the commands', 'shop_tables.h': 'Tables checked before an import', 'shop_test.cpp': 'The shop', 'special_price_lists_e2e_test.cpp': 'Price lists end to end',
 'unicode_paths_test.cpp': 'Paths beyond ASCII', 'usage_test.cpp': "glavro.exe's command line", 'host_fixture.h': 'In-process tests',
 'failures_test.cpp': "Fault injection's numbers", 'services_test.cpp': "The host's services", 'settings_test.cpp': "The host's settings",
 'find_files_test.cpp': 'The find-files object', 'journal_lines_test.cpp': "The journal's records of a run",
 'plugin_config_test.cpp': "The host's view of the configuration", 'damaged_tables_test.cpp': 'Damaged table files',
 'goods_test.cpp': "The host's current goods", 'price_lists_test.cpp': "The host's special price lists",
 'tables_test.cpp': "The host's warehouse tables", 'texts_test.cpp': 'Text and amount services', 'ini_call.h': 'Calls of the ini service',
 'config_test.cpp': 'The configuration record', 'binding_test.cpp': 'Binding by ordinal', 'command_object_test.cpp': 'The command object',
 'file_copy_test.cpp': 'The file copy of archiving', 'import_fuzz_test.cpp': 'Hostile price files', 'import_test.cpp': 'The directory import',
 'price_reader_test.cpp': 'The price-file reader', 'price_change_test.cpp': 'The warehouse price change',
 'special_price_lists_test.cpp': 'Special price lists', 'recognition_test.cpp': 'The goods index and recognition',
 'shell_test.cpp': 'Entry points, load checks, menu', 'table_files.h': 'Table files written straight',
 'unpromised_answer.h': 'Answers a service does not promise', 'import_bench.cpp': 'The price-change import, in parts',
}
DESCRIPTIONS = {
 'main.cpp': 'Runs the tests of this program.',
 'keys_test.cpp': "Keys files of the host's dialogs: texts in the host's letters, and every refusal.",
 'memory_access.cpp': 'Asks the platform whether pages the plug-in names are there and readable or writable.',
 'wdialog.h': "Whether an object is a live dialog object of the host's WDialogBase.",
 'letters.cpp': "The host's letter kinds and the conversions between them and UTF-8.",
 'UruchomDialog.cpp': "One dialog of the template block, its events routed through the host's dispatcher.",
 'UruchomDialog.h': "One dialog of the template block, its events routed through the host's dispatcher.",
 'OtworzPlik.cpp': 'Opens a file through a host open service and wraps the stream in a file holder.',
 'RamkaSprzatania.cpp': 'The clean-up frame linked at fs:0, unwound by the system when an exception leaves it.',
 'CImpVelmoranCen.cpp': "The command object's construction over the host's base, its destruction and its lists.",
 'IndeksMagazynu.cpp': "The goods index of one warehouse: built from its goods file and the code table, searched by code.",
}
RULE = '//===----------------------------------------------------------------------===//'
BANNER = re.compile(r'^//===- (\S+) - (.+?) -+(\*- C\+\+ -\*-)?===//$')

def header(path):
    return path.endswith(('.h', '.inc'))

def title_line(name, title, cxx):
    head = '//===- %s - %s ' % (name, title)
    tail = ('-*- C++ -*-===//' if cxx else '-===//')
    pad = 80 - len(head) - len(tail)
    if pad < 0:
        return None
    return head + '-' * pad + tail

def split(lines):
    """Answers (title, description lines, rest) of a file's head."""
    i = 0
    title = None
    desc = []
    if lines and BANNER.match(lines[0]):
        title = BANNER.match(lines[0]).group(2)
        i = 1
        while i < len(lines) and lines[i].startswith('//') and lines[i] != RULE:
            desc.append(lines[i])
            i += 1
        if i < len(lines) and lines[i] == RULE:
            i += 1
        elif desc and i < len(lines):
            pass
    elif lines and lines[0].startswith('/*'):
        j = 0
        block = []
        while j < len(lines):
            l = lines[j]
            block.append(l)
            j += 1
            if '*/' in l:
                break
        for l in block:
            l = l.replace('/*', '').replace('*/', '')
            l = re.sub(r'^ \*', '', l)
            l = l.rstrip()
            desc.append('//' + (l if l.startswith(' ') or not l else ' ' + l))
        i = j
    else:
        while i < len(lines) and lines[i].startswith('//'):
            desc.append(lines[i])
            i += 1
    while desc and desc[0].strip() == '//':
        desc.pop(0)
    while desc and desc[-1].strip() == '//':
        desc.pop()
    return title, desc, lines[i:]

def fix(path, check):
    name = os.path.basename(path)
    text = open(path, encoding='utf-8').read()
    lines = text.split('\n')
    title, desc, rest = split(lines)
    if title and not title_line(name, title, header(path)) and name in TITLES:
        title = TITLES[name]
    title = title or TITLES.get(name)
    if not title:
        return '%s: no banner and no title for it' % path
    sibling = os.path.splitext(path)[0] + '.h'
    if not desc and path.endswith('.cpp') and os.path.exists(sibling):
        desc = split(open(sibling, encoding='utf-8').read().split('\n'))[1]
    if not desc:
        d = DESCRIPTIONS.get(name)
        if not d:
            return '%s: no description under its banner' % path
        import textwrap
        desc = ['// ' + l for l in textwrap.wrap(d, 77)]
    first = title_line(name, title, header(path))
    if not first:
        return '%s: the title does not fit the banner line: %s' % (path, title)
    while rest and rest[0] == '':
        rest.pop(0)
    new = '\n'.join([first, '//'] + desc + ['//', RULE] + rest)
    if new == text:
        return None
    if check:
        return '%s: not in the banner form' % path
    open(path, 'w', encoding='utf-8').write(new)
    return None

check = sys.argv[1:2] == ['--check']
paths = sys.argv[2:] if check else sys.argv[1:]
faults = [m for m in (fix(p, check) for p in paths) if m]
for m in faults:
    print(m, file=sys.stderr)
sys.exit(1 if faults else 0)
