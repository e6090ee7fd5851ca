-- Demo rows of the main job (scripts/run-main.sh loads them; the tests do
-- not): the scheduler's period, one job, goods with barcodes and a weight
-- template, and a price checker at 127.0.0.1. The port server's profile
-- names its port and is written by run-main.sh.
SET client_encoding = 'UTF8';
SET search_path = dbo, public;

INSERT INTO param (param, value) VALUES ('TDMSUPLOAD_TIMEOUTDPRC', '1');

INSERT INTO sprschedule (code, name, startdatetime, starttype, text_) VALUES
  ('DEMO', 'Демонстрационное задание', '2020-01-01', 0,
   'n = 0; FOR (i = 1; i <= 10; i += 1) { n += i; } RESULT_DESCRIPTION = "Сумма 1..10 = " + n');

INSERT INTO spredn (code, name, bctemplate) VALUES ('кг', 'килограмм', '2КККККММММММС');

INSERT INTO sprres (code, maincode, a_code, shortname, cena_sale) VALUES
  ('0001', '1', 'TEA-1', 'Чай чёрный "Утро", 100 г', 89.90),
  ('0002', '2', 'CHS-2', 'Сыр российский весовой', 640.00);
INSERT INTO sprres_ed (code, barcode) VALUES ('0001', '4600000000017');
INSERT INTO sprequipment (code, name, type, ip_addr, sklad) VALUES
  ('PC1', 'Прайс-чекер в торговом зале', 'ПРАЙС', '127.0.0.1', '');
